#include "platform/MainThread.h"

#include "platform/MainThreadQueue.h"

#include <QCoreApplication>
#include <QThread>

#include <future>

void postToMainThread(std::function<void()> block) { MainThreadQueue::instance().post(std::move(block)); }

// The block goes through the same queue as posted ones, so the order of all hand-offs is kept.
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
