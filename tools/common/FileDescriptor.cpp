/*
 * Keeps each descriptor with a single owner: a move leaves -1 behind, which the destructor skips.
 */
#include "tools/common/FileDescriptor.h"

#include <unistd.h>

#include <utility>

FileDescriptor::FileDescriptor(int descriptor)
    : descriptor(descriptor)
{
}

FileDescriptor::~FileDescriptor()
{
    if (descriptor >= 0)
        close(descriptor);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
{
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this test, a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
}
