#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <future>

void postToMainThread(std::function<void()> block)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

// The block goes through the same queue as posted ones, so the order of all hand-offs is kept.
// The wait is on a future rather than inside Qt, so that ThreadSanitizer, which cannot look into
// Qt, still sees the worker continue only after the block has run.
void runOnMainThread(std::function<void()> block)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        block();
        return;
    }
    std::promise<void> ran;
    postToMainThread([&block, &ran] {
        block();
        ran.set_value();
    });
    ran.get_future().wait();
}
