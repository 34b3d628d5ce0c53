#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

// At most one installer per user: the first to start holds a lock on a file in the user's runtime
// folder and listens on a local socket beside it; a later one only knocks on that socket, so that
// the first brings its window to the front, and then ends. Two installers would otherwise run two
// curls on the same partial file. The runtime folder, not the cache folder, because it is the
// desktop's place for such files: private to the user, emptied at logout, and so nothing is left
// among the installer's cached files however the installer ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Main thread. Takes the lock on `name`.lock in `folder` (an existing folder that only this
    // user can change). When it is free, this process is the one that runs, listens on
    // `name`.socket, and `onKnock` is called on the main thread whenever a later launch knocks.
    // Otherwise knocks on the running one's socket, waiting briefly for it to listen. When the
    // lock cannot be taken at all (a folder it cannot write), the installer runs unguarded.
    SingleInstance(const QString& folder, const QString& name, std::function<void()> onKnock);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether another installer already runs, so that this one must end.
    bool anotherRuns() const { return another; }

private:
    void lock();
    void listen();
    void knock() const;
    void answerKnocks();

    std::function<void()> onKnock;
    const QString lockPath;
    const QString socketPath;
    int lockDescriptor = -1;
    bool another = false;
    int listener = -1;
    QSocketNotifier* notifier = nullptr;
};
