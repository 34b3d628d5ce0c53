#pragma once

#include <functional>

// Runs the main thread's event loop until `done` holds or `timeoutMs` has passed; returns
// whether `done` held. Worker threads hand their blocks to this loop.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Runs the event loop for `milliseconds`.
void processEventsFor(int milliseconds);
