/*
 * Copies a bundle with two processes: a forked child reads the tree and sends it down a pipe, and
 * the parent writes what arrives. A second pipe carries the child's reason when it fails. The
 * child sets up its descriptors, then its rights, then its death signal, and only then reads the
 * bundle. The parent gives up its write ends before it receives, and afterwards checks the child's
 * exit status too.
 */
#include "tools/install-bundle/OwnersCopy.h"

#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/install-bundle/ChildRun.h"
#include "tools/install-bundle/StopRequest.h"
#include "tools/install-bundle/SystemCalls.h"
#include "tools/install-bundle/TestHooks.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#ifndef CLOSE_RANGE_UNSHARE
#include <linux/close_range.h>
#endif

namespace {

// A longer reason from the child is cut at this size.
constexpr size_t maxMessageSize = 4096;

// The two ids count only when `drop` is set.
struct Rights {
    bool drop;
    uid_t user;
    gid_t group;
};

// Root reads another user's bundle with that user's rights; anyone else reads with their own.
Rights rightsToReadWith(const struct stat& bundle)
{
    if (geteuid() != 0 || bundle.st_uid == 0)
        return { false, 0, 0 };
    struct passwd account { };
    struct passwd* found = nullptr;
    std::vector<char> text(16384);
    // For an unknown user getpwuid_r can return 0 and leave the result null, so both are tested.
    // This runs before the fork, so a refusal starts no child.
    if (getpwuid_r(bundle.st_uid, &account, text.data(), text.size(), &found) != 0 || !found)
        throw ToolError("the staged bundle's owner " + std::to_string(bundle.st_uid) + " has no account");
    return { true, account.pw_uid, account.pw_gid };
}

bool dropTo(const Rights& rights)
{
    // The order matters: once the user id is no longer root's, the process may not change its
    // groups. Setting the saved ids as well leaves no root id to return to.
    if (setgroups(0, nullptr) != 0 || setresgid(rights.group, rights.group, rights.group) != 0
        || setresuid(rights.user, rights.user, rights.user) != 0)
        return false;
    // Reads everything back, so that the child goes on only with exactly these ids. getgroups with
    // size 0 returns the number of supplementary groups, which must be 0.
    uid_t real = 0, effective = 0, saved = 0;
    gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
    return getresuid(&real, &effective, &saved) == 0 && real == rights.user && effective == rights.user
        && saved == rights.user && getresgid(&realGroup, &effectiveGroup, &savedGroup) == 0 && realGroup == rights.group
        && effectiveGroup == rights.group && savedGroup == rights.group && getgroups(0, nullptr) == 0;
}

void tell(const char* message) { (void)!write(STDERR_FILENO, message, std::strlen(message)); }

// The child: the bundle on descriptor 0, the stream on 1, its reason for a refusal on 2, nothing
// else; it ends with the parent.
[[noreturn]] void readInChild(int bundle, int stream, int messages, const Rights& rights, pid_t parent)
{
    // Closing everything from 3 up also drops the child's copies of the original pipe ends and of
    // the parent's other descriptors.
    if (dup2(bundle, STDIN_FILENO) < 0 || dup2(stream, STDOUT_FILENO) < 0 || dup2(messages, STDERR_FILENO) < 0
        || close_range(3, ~0U, 0) != 0)
        _exit(1);
    if (rights.drop && !dropTo(rights)) {
        tell("cannot take the rights of the staged bundle's owner");
        _exit(1);
    }
    // Linux clears the death signal when a process changes its ids, so this comes after the drop.
    // The getppid test catches a parent that ended before the signal was set.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(1);
    restoreDefaultSignalActions();
    // A write to a closed stream then fails with EPIPE and is reported through the catch below.
    signal(SIGPIPE, SIG_IGN);
    readerStarted();
    try {
        sendTree(STDIN_FILENO, STDOUT_FILENO);
        // _exit leaves without running the destructors and exit handlers that the child copied
        // from the parent.
        _exit(0);
    } catch (const std::exception& error) {
        tell(error.what());
    }
    _exit(1);
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Pipe makePipe()
{
    std::array<int, 2> ends {};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throwSystemError("cannot make a pipe");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

// One read is enough after the child has ended: it returns what the pipe holds, or 0 when the
// child said nothing.
std::string readMessage(int messages)
{
    std::array<char, maxMessageSize> text {};
    const ssize_t length = read(messages, text.data(), text.size());
    return length > 0 ? std::string(text.data(), size_t(length)) : std::string();
}

} // namespace

void copyAsOwner(const StagedBundle& staged, int into, const std::string& name, const TreeBounds& bounds,
    const std::function<void()>& afterEntry)
{
    const Rights rights = rightsToReadWith(staged.status);
    Pipe stream = makePipe();
    Pipe messages = makePipe();
    const pid_t parent = getpid();
    const pid_t id = fork();
    if (id < 0)
        throwSystemError("cannot start the reader of the staged bundle");
    if (id == 0)
        readInChild(staged.bundle.get(), stream.write.get(), messages.write.get(), rights, parent);
    ChildProcess reader = holdChild(id);
    // With a write end still open here, the end of the child would not show as the end of the
    // stream, and receiveTree would wait on.
    stream.write = FileDescriptor();
    messages.write = FileDescriptor();
    try {
        receiveTree(stream.read.get(), into, name, bounds, afterEntry);
        if (waitFor(reader) != 0)
            throw ToolError("the reader of the staged bundle failed");
    } catch (const ToolError& error) {
        // The child's reason goes first, as the parent often sees just the consequence, a stream
        // that ended early. The stream's read end is still open here, so a refusal by the writer
        // is not hidden behind a broken pipe in the child.
        reader.end();
        const std::string reason = readMessage(messages.read.get());
        throw ToolError(reason.empty() ? error.what() : reason);
    }
}
