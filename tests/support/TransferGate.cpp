/*
 * Waiters test the flag under the mutex, so opening before the wait also counts.
 */
#include "tests/support/TransferGate.h"

void TransferGate::waitUntilOpen()
{
    std::unique_lock guard(lock);
    opening.wait(guard, [this] { return opened; });
}

void TransferGate::open()
{
    {
        std::lock_guard guard(lock);
        opened = true;
    }
    opening.notify_all();
}
