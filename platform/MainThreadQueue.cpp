#include "platform/MainThreadQueue.h"

#include <QCoreApplication>

MainThreadQueue& MainThreadQueue::instance()
{
    static MainThreadQueue* const queue = [] {
        auto* created = new MainThreadQueue;
        created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return *queue;
}

namespace {
// Made with the application, on its main thread: a worker's first hand-off then finds the queue
// complete through the static's guard, which ThreadSanitizer follows, rather than only through
// Qt's event queue, which it cannot see.
void createQueue() { MainThreadQueue::instance(); }
} // namespace

Q_COREAPP_STARTUP_FUNCTION(createQueue)

void MainThreadQueue::post(std::function<void()> block)
{
    {
        std::lock_guard guard(lock);
        pending.push_back(std::move(block));
    }
    QMetaObject::invokeMethod(this, "runOldest", Qt::QueuedConnection);
}

void MainThreadQueue::runOldest()
{
    std::function<void()> block;
    {
        std::lock_guard guard(lock);
        block = std::move(pending.front());
        pending.pop_front();
    }
    block();
}
