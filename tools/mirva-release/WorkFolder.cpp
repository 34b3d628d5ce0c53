/*
 * Makes a uniquely named private folder, under /tmp when TMPDIR is unset or empty, and deletes it
 * with its contents at the end.
 */
#include "tools/mirva-release/WorkFolder.h"

#include "tools/common/ToolError.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

WorkFolder::WorkFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/mirva-release.XXXXXX";
    // mkdtemp replaces the X's in `pattern` itself, which then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw ToolError(pattern + ": cannot make a temporary folder");
    path = pattern;
}

WorkFolder::~WorkFolder()
{
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, as a destructor must not
    // let an exception out.
    std::filesystem::remove_all(path, ignored);
}
