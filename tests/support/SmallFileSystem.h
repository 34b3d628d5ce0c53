#pragma once

#include <QString>

// A file system of its own, in memory, of `size` ("4m", "48m"), mounted on the existing empty
// folder `folder` for as long as the object lives. Mounting needs the right to mount; without it
// isMounted() is false and the caller skips its test. Test thread.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, const char* size);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return mounted; }

private:
    QByteArray folder;
    bool mounted = false;
};
