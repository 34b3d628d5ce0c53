#pragma once

#include <dirent.h>

#include <memory>

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

// A listing of a folder's names, closed when it goes.
using DirectoryListing = std::unique_ptr<DIR, CloseDirectory>;

// Lists the open folder `folder` through a descriptor of its own, so that `folder` stays open and
// owned by the caller. Empty when the folder cannot be listed.
DirectoryListing listFolder(int folder);
