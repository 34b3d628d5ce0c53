#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class ChildProcess;

// Runs the command-line tools of an attempt and carries the cancellation protocol: `lock`
// guards `cancelled` and `child` and nothing else, and is never held while a tool runs.
class Runner {
public:
    // Worker thread. Runs the tool at the absolute `path` with `arguments` and blocks until it
    // ends; no file the tool writes grows beyond `fileSizeLimit` bytes. Throws Cancelled when
    // cancellation was requested before the launch or while it ran, whatever the tool's status,
    // ToolFailed on a non-zero status, and PlatformError when the tool cannot be started.
    void run(const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit = std::nullopt);

    // Worker thread. Throws Cancelled once cancellation has been requested.
    void checkCancelled();

    // Main thread (close confirmation). Sets `cancelled` and terminates the running tool, if any;
    // does not wait for it.
    void requestCancellation();

    // Main thread, as the installer ends. Sets `cancelled` and kills the running tool, if any, at
    // once, as the kernel does when the installer's process ends; does not wait for it.
    void abandon();

private:
    std::mutex lock;
    bool cancelled = false;
    std::shared_ptr<ChildProcess> child;
};
