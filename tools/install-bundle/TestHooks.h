#pragma once

#include <chrono>

// Where a test build lets its tests take hold of a run; in any other build these are plain.

// Between two steps of the installation: ends the run on a stop request, and in a test build
// stops the process (SIGSTOP) at the steps that its tests name, so that a test can act at that
// moment (change the staged folder, kill the run) and then let it go on.
void stepDone();

// In the reading child once it has its rights: a test build stops it there when its tests ask,
// so that they can look at what it holds.
void readerStarted();

// Whether the file system offers exchanging renames: a test build can act as if it did not.
bool exchangeRenamesOffered();

// How long the run waits for another run's lock: a test build can shorten it.
std::chrono::seconds lockWaitBound();
