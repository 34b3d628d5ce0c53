#pragma once

#include <filesystem>

// A new folder in $TMPDIR (else /tmp) that only this user can enter, for what a command makes
// before it reaches SITE or checks it (a signed copy, an archive, an unpacked bundle); removed
// with everything in it when the object goes. One thread.
class WorkFolder {
public:
    // Throws ToolError when the folder cannot be made.
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    std::filesystem::path path;
};
