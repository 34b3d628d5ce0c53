#include "tools/ditto/ArchiveExtractor.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Fixed, so that seeds can hold absolute paths that aim at `outside`.
const fs::path base = "/tmp/mirva-ditto-fuzz";
const fs::path outside = base / "outside";
const fs::path stage = base / "stage";
const fs::path destination = stage / "destination";

std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    return found;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// What the extraction leaves inside the destination: folders, regular files and links only, no
// set-user-ID, set-group-ID or sticky bit.
void checkUnpacked()
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(destination)) {
        struct stat status { };
        require(lstat(entry.path().c_str(), &status) == 0);
        require(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
        require((status.st_mode & 07000) == 0);
    }
}

} // namespace

// Whatever the archive holds, the extraction unpacks into its destination or refuses and leaves
// it empty; nothing ever appears beside the destination or in the folder that absolute paths and
// links aim at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        fs::remove_all(base);
        fs::create_directories(outside);
        fs::create_directories(stage);
        return true;
    }();
    (void)prepared;

    fs::remove_all(destination);
    bool refused = false;
    try {
        ArchiveExtractor(destination.string()).extractMemory(data, size);
    } catch (const std::exception&) {
        refused = true; // a fine outcome; only what reached the disk counts
    }
    require(names(base) == std::set<std::string> { "outside", "stage" });
    require(names(stage) == std::set<std::string> { "destination" });
    require(names(outside).empty());
    checkUnpacked();
    require(!refused || fs::is_empty(destination));
    return 0;
}
