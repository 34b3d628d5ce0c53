/*
 * Turns a path and its arguments into a started child process and reports a failed start as a
 * PlatformError that names the tool by its file name alone.
 */
#include "platform/ToolLaunch.h"

#include "platform/PlatformError.h"
#include "platform/PlatformTexts.h"

#include <QFileInfo>

#include <system_error>

ChildProcess launchTool(const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit)
{
    std::vector<std::string> words { path.toStdString() };
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    ChildSetup setup {
        .output = StandardStream::nullDevice, .error = StandardStream::nullDevice, .endsWithStartingThread = true
    };
    // The limit becomes unsigned here, so it must not be negative: -1 would turn into 2^64 - 1.
    if (fileSizeLimit)
        setup.fileSizeLimit = std::uint64_t(*fileSizeLimit);
    try {
        return ChildProcess::start(words, setup);
    } catch (const std::system_error& error) {
        throw PlatformError::fromErrno(error.code().value(), PlatformTexts::cannotStart(QFileInfo(path).fileName()));
    }
}
