/*
 * Walks a folder tree and gives each entry, then the folder itself, one fixed time, looking for an
 * interruption before each change.
 */
#include "tools/mirva-release/EntryTimes.h"

#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

void setTimes(const std::filesystem::path& path, std::time_t time)
{
    throwIfInterrupted();
    const struct timespec times[2] = { { time, 0 }, { time, 0 } };
    // Without the no-follow flag a link would keep its own time and its target, perhaps outside
    // the tree, would change.
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw ToolError(path.string() + ": cannot set its time: " + std::strerror(errno));
}

} // namespace

void setTimesThroughout(const std::string& folder, std::time_t time)
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        setTimes(entry->path(), time);
    // A failed listing also ends the loop, so only this test tells it from a finished one.
    if (error)
        throw ToolError(folder + ": cannot list: " + error.message());
    setTimes(folder, time);
}
