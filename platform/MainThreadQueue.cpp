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
