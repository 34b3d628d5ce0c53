#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

void postToMainThread(std::function<void()> block)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

void runOnMainThread(std::function<void()> block)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread())
        block();
    else
        QMetaObject::invokeMethod(application, std::move(block), Qt::BlockingQueuedConnection);
}
