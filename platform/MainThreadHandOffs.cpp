#include "platform/MainThreadHandOffs.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

bool MainThreadHandOffs::run(std::function<void()> block)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        block();
        return true;
    }
    const auto call = std::make_shared<Call>();
    postToMainThread([state = state, call, block = std::move(block)] {
        {
            std::lock_guard guard(state->lock);
            if (state->calledOff)
                return; // what the block refers to on the worker's side may be gone
            call->begun = true;
        }
        block();
        std::lock_guard guard(state->lock);
        call->ended = true;
        state->changed.notify_all();
    });
    // A block that has begun is waited for even when called off meanwhile (from inside it, say,
    // in an alert's event loop): it refers to the worker's side until it ends.
    std::unique_lock guard(state->lock);
    state->changed.wait(guard, [&] { return call->ended || (state->calledOff && !call->begun); });
    return call->ended;
}

void MainThreadHandOffs::callOff()
{
    std::lock_guard guard(state->lock);
    state->calledOff = true;
    state->changed.notify_all();
}
