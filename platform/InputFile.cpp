/*
 * Reads a file through a raw descriptor held from construction to destruction; failed opens and
 * reads become PlatformError texts with the file's name, not its folder.
 */
#include "platform/InputFile.h"

#include "platform/PlatformError.h"
#include "platform/PlatformTexts.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openForReading(const QString& path)
{
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotOpen(QFileInfo(path).fileName()));
    return descriptor;
}

} // namespace

// If the open throws, no object exists and the destructor does not run, so close never sees a
// negative descriptor.
InputFile::InputFile(const QString& path)
    : name(QFileInfo(path).fileName())
    , descriptor(openForReading(path))
{
}

// A failure to close a file that was only read changes nothing the caller could act on.
InputFile::~InputFile() { close(descriptor); }

std::size_t InputFile::read(std::span<std::byte> buffer)
{
    ssize_t length;
    // A signal that interrupts the call before any byte arrives is no failure, so the read is
    // repeated.
    do
        length = ::read(descriptor, buffer.data(), buffer.size());
    while (length < 0 && errno == EINTR);
    if (length < 0)
        throw PlatformError::fromErrno(errno, PlatformTexts::cannotRead(name));
    return std::size_t(length);
}
