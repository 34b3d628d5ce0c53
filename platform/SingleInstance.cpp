#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A plain Unix socket rather than Qt's local sockets: the network module and the libraries it
// brings would be loaded before the window's first frame only to accept an empty connection.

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

} // namespace

SingleInstance::SingleInstance(const QString& folder, std::function<void()> onKnock)
    : onKnock(std::move(onKnock))
    , lock(folder + QStringLiteral("/installer.lock"))
    , socketPath(folder + QStringLiteral("/installer.socket"))
{
    // Only a holder that has ended leaves a stale lock, never one that has held it long.
    lock.setStaleLockTime(0);
    lock.tryLock(0);
    if (anotherRuns())
        knock();
    else
        listen();
}

SingleInstance::~SingleInstance()
{
    if (listener < 0)
        return;
    ::close(listener);
    QFile::remove(socketPath);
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
