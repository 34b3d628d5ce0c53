#pragma once

#include "tools/common/FileDescriptor.h"

#include <string>

// The run's own folder beside the target: made in the destination folder's descriptor with a
// random name, mode 0700, owned by the runner, and used only through its descriptor. While it
// lives the copy is taken, checked and renamed from there; when it goes, the folder goes with what
// it still holds (the old bundle after an exchange), as recoverLeftovers would.
class PrivateFolder {
public:
    explicit PrivateFolder(int destination);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    int get() const { return folder.get(); }

private:
    int destination;
    std::string name;
    FileDescriptor folder;
};

// What a killed run left in `destination`: for each folder of the runner's named like a private
// folder, puts the old bundle back when the run ended between the two renames of the fallback and
// the target is missing, then removes the folder.
void recoverLeftovers(int destination);
