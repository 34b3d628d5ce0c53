#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

SingleInstance::SingleInstance(const QString& folder, std::function<void()> onKnock)
    : onKnock(std::move(onKnock))
    , lock(folder + QStringLiteral("/installer.lock"))
{
    // Only a holder that has ended leaves a stale lock, never one that has held it long.
    lock.setStaleLockTime(0);
    lock.tryLock(0);
    const QString socketPath = folder + QStringLiteral("/installer.socket");
    if (anotherRuns())
        knock(socketPath);
    else
        listen(socketPath);
}

SingleInstance::~SingleInstance() = default;

// A socket left by an installer that was killed is replaced; the lock says no one uses it.
// Without a socket (a path too long for one) the installer still runs alone, only unreachable.
void SingleInstance::listen(const QString& socketPath)
{
    QLocalServer::removeServer(socketPath);
    listener = new QLocalServer(this);
    if (!listener->listen(socketPath))
        return;
    connect(listener, &QLocalServer::newConnection, this, &SingleInstance::answerKnocks);
}

// The running installer may have taken the lock an instant ago and not listen yet.
void SingleInstance::knock(const QString& socketPath)
{
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            return;
        QThread::msleep(50);
    }
}

// Several launches may have knocked since the last turn of the event loop; one raise answers all.
void SingleInstance::answerKnocks()
{
    bool knocked = false;
    while (QLocalSocket* socket = listener->nextPendingConnection()) {
        socket->abort();
        socket->deleteLater();
        knocked = true;
    }
    if (knocked)
        onKnock();
}
