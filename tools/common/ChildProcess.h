#pragma once

#include "tools/common/FileDescriptor.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where one of a child's standard descriptors leads: the same file as this process's, or the
// null device.
enum class StandardStream { shared, nullDevice };

// How a child starts, besides its argument vector. Whatever is set here, the child inherits no
// descriptor beyond the standard three and starts with every signal at its default action and
// none blocked; environment and, unless set, working folder are this process's.
struct ChildSetup {
    StandardStream input = StandardStream::shared;
    StandardStream output = StandardStream::shared;
    StandardStream error = StandardStream::shared;
    // An open folder to start in.
    std::optional<int> workingFolder = std::nullopt;
    // A session of its own, apart from this process's terminal and process group.
    bool ownSession = false;
    // The kernel kills the child with SIGKILL when the thread that started it ends, whatever
    // ended it (a crash, kill -9), so that the child never outlives its starter.
    bool endsWithStartingThread = false;
    // No file the child writes grows beyond this many bytes: a write past it fails with EFBIG
    // (SIGXFSZ is ignored) instead of filling the disk.
    std::optional<std::uint64_t> fileSizeLimit = std::nullopt;
};

// How a child process ended.
struct Termination {
    bool bySignal = false;
    int number = 0; // the exit status, or the number of the signal that ended it
};

// A child process started from an executable file, held through a process descriptor: it can
// be signalled from any thread at any time, and a signal never reaches another process that
// reuses its id. One that has not been waited for when the object goes is ended (end()), unless
// it was let go.
class ChildProcess {
public:
    // Starts `arguments[0]`, an executable's path, with `arguments` as its argument vector; no
    // shell is involved. Throws std::system_error with the errno of the step that failed,
    // including the child's own exec (ENOENT, EACCES, ENOEXEC…), so that nothing is left
    // running when it throws.
    static ChildProcess start(const std::vector<std::string>& arguments, const ChildSetup& setup = {});

    // Takes over `id`, a child of this process that has not been reaped.
    static ChildProcess adopt(pid_t id);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Blocks until it ends, reaps it and says how it ended. Each time a signal handler of this
    // process interrupts the wait, `interruption` runs (it may signal the child or throw), then
    // the wait goes on. Throws std::system_error if the wait itself fails. One thread, once.
    Termination wait(const std::function<void()>& interruption = {});

    // Sends `signalNumber`; no effect once it has been reaped. Any thread, while the object lives.
    void signal(int signalNumber) const;

    // Ends it with SIGKILL and reaps it, unless it has been reaped or let go. The owning thread.
    void end();

    // Lets it run on after the object goes, never waited for.
    void letGo();

    // Its process id, meaningful until it is reaped.
    pid_t id() const { return processId; }

private:
    ChildProcess(pid_t id, FileDescriptor descriptor);

    pid_t processId;
    // The pidfd, open as long as the object lives, so that signal() never races with wait().
    FileDescriptor descriptor;
    // Whether it still needs reaping by this object; only the owning thread touches it.
    bool owned = true;
};
