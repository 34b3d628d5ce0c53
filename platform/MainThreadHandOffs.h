#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The synchronous hand-offs of one worker to the main thread, which the main thread calls off
// before it waits for that worker: a waiting hand-off then returns at once, later ones do not
// wait, and no block that has not begun runs any more. Without that, a worker waiting for the
// main thread and a main thread waiting for the worker would wait for each other for ever.
class MainThreadHandOffs {
public:
    // Worker thread. Runs `block` on the main thread, in posting order with every other hand-off
    // (see MainThread.h), and waits for it to end. False, the block not run, when called off
    // before it began.
    // On the main thread it runs `block` at once.
    bool run(std::function<void()> block);

    // Main thread. Calls every hand-off off, the waiting one (unless its block has begun) and all
    // later ones.
    void callOff();

private:
    // One hand-off's progress on the main thread.
    struct Call {
        bool begun = false;
        bool ended = false;
    };
    struct State {
        std::mutex lock; // guards `calledOff` and every Call
        std::condition_variable changed;
        bool calledOff = false;
    };
    // Shared with the blocks posted to the main thread, which may run after this object has gone.
    const std::shared_ptr<State> state = std::make_shared<State>();
};
