#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The address of the socket at `path`; false when the path is too long for one.
bool socketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// The lock is the process's for as long as it runs; the kernel lets it go however it ends.
int takeLock(const QString& path)
{
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return descriptor;
    if (descriptor >= 0)
        close(descriptor);
    return -1;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, std::function<void()> onKnock)
    : onKnock(std::move(onKnock))
    , lock(takeLock(folder + QStringLiteral("/installer.lock")))
{
    const QString socketPath = folder + QStringLiteral("/installer.socket");
    if (anotherRuns())
        knock(socketPath);
    else
        listen(socketPath);
}

SingleInstance::~SingleInstance()
{
    if (listener >= 0)
        close(listener);
    if (lock >= 0)
        close(lock);
}

// A socket left by an installer that was killed is replaced; the lock says no one uses it.
// Without a socket (a path too long for one) the installer still runs alone, only unreachable.
void SingleInstance::listen(const QString& socketPath)
{
    sockaddr_un address;
    if (!socketAddress(socketPath, address))
        return;
    unlink(address.sun_path);
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0) {
        close(listener);
        listener = -1;
        return;
    }
    notifier = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::answerKnocks);
}

// The running installer may have taken the lock an instant ago and not listen yet.
void SingleInstance::knock(const QString& socketPath)
{
    sockaddr_un address;
    if (!socketAddress(socketPath, address))
        return;
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            return;
        const bool heard = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(descriptor);
        if (heard)
            return;
        QThread::msleep(50);
    }
}

void SingleInstance::answerKnocks()
{
    int knocked = 0;
    for (int descriptor; (descriptor = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++knocked)
        close(descriptor);
    if (knocked > 0)
        onKnock();
}
