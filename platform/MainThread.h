#pragma once

#include <functional>

// Hand-offs to the thread that runs the application's event loop. Blocks run one at a time in
// posting order, whichever of the two functions posted them.

// Any thread: queues `block` and returns at once.
void postToMainThread(std::function<void()> block);

// Any thread: runs `block` on the main thread and waits for it; runs it inline on the main thread.
void runOnMainThread(std::function<void()> block);
