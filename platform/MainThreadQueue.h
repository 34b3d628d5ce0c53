#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// The blocks handed to the main thread, run there one at a time in posting order. They wait in a
// queue of this object's own rather than inside Qt's event objects, whose lifetime Qt ends on
// whichever thread lets go last: ThreadSanitizer cannot look into Qt, so only a hand-off under
// a lock of our own is one it can check.
class MainThreadQueue : public QObject {
    Q_OBJECT
public:
    // The one queue, which lives on the application's main thread.
    static MainThreadQueue& instance();

    // Any thread: appends `block` and returns at once.
    void post(std::function<void()> block);

private:
    MainThreadQueue() = default;

    // Main thread: runs the oldest block; called once for every post().
    Q_INVOKABLE void runOldest();

    std::mutex lock; // guards `pending`
    std::deque<std::function<void()>> pending;
};
