#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Both run before the window's first frame, so both are the kernel's own: an flock, which the
// kernel releases however its holder ends, where a lock file would have to be written, synced to
// disk and judged stale once its holder was killed; a plain Unix socket, where Qt's local sockets
// would load the network module and its libraries only to accept an empty connection.

namespace {

// The address of the socket at `path`, or nothing when the path is too long for one.
std::optional<sockaddr_un> socketAddress(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || std::size_t(encoded.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return address;
}

int streamSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// Whether a listener at `address` accepted a connection; it is closed at once, the connection
// itself is the message.
bool connectOnce(const sockaddr_un& address)
{
    const int descriptor = streamSocket();
    if (descriptor < 0)
        return false;
    const bool connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return connected;
}

// Whether the flock was taken; errno says why not.
bool lockExclusively(int descriptor)
{
    int result;
    while ((result = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) { }
    return result == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name, std::function<void()> onKnock)
    : onKnock(std::move(onKnock))
    , lockPath(folder + QLatin1Char('/') + name + QStringLiteral(".lock"))
    , socketPath(folder + QLatin1Char('/') + name + QStringLiteral(".socket"))
{
    lock();
    if (another)
        knock();
    else if (lockDescriptor >= 0)
        listen();
}

// The socket goes while the lock is still held: once it has gone, a socket at that path may be a
// later installer's. The lock file stays: removing it would let a later installer lock a file
// that is no longer the one at its path, while another one locks the new file.
SingleInstance::~SingleInstance()
{
    if (listener >= 0) {
        ::close(listener);
        QFile::remove(socketPath);
    }
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}

void SingleInstance::lock()
{
    const QByteArray path = QFile::encodeName(lockPath);
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return;
    if (lockExclusively(descriptor)) {
        lockDescriptor = descriptor;
        return;
    }
    another = errno == EWOULDBLOCK;
    ::close(descriptor);
}

// A socket left by an installer that was killed is replaced; the lock says no one uses it.
// Without a socket (a path too long for one) the installer still runs alone, only unreachable.
void SingleInstance::listen()
{
    const std::optional<sockaddr_un> address = socketAddress(socketPath);
    if (!address)
        return;
    ::unlink(address->sun_path);
    const int descriptor = streamSocket();
    if (descriptor < 0)
        return;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::listen(descriptor, SOMAXCONN) != 0) {
        ::close(descriptor);
        return;
    }
    listener = descriptor;
    notifier = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::answerKnocks);
}

// The running installer may have taken the lock an instant ago and not listen yet.
void SingleInstance::knock() const
{
    const std::optional<sockaddr_un> address = socketAddress(socketPath);
    if (!address)
        return;
    const QDeadlineTimer deadline(3000);
    while (!connectOnce(*address) && !deadline.hasExpired())
        QThread::msleep(50);
}

// Several launches may have knocked since the last turn of the event loop; one raise answers all.
void SingleInstance::answerKnocks()
{
    bool knocked = false;
    for (int connection; (connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0 || errno == EINTR;) {
        if (connection >= 0) {
            ::close(connection);
            knocked = true;
        }
    }
    if (knocked)
        onKnock();
}
