#pragma once

#include <QByteArray>

// Removes whatever is at the native path `path`: a file, a symbolic link (never what it points
// to) or a folder with everything in it. Folders are made owner-rwx before their contents go, so
// that what an archive unpacked with mode 0555 or 0000 goes too. No link is ever followed: each
// folder is entered through a descriptor of the very folder that was listed, and left through
// ".." only when that is the folder it came from. One folder is open at a time, so a tree of any
// depth goes. Stops at the first entry it cannot remove and returns whether `path` is gone.
// Any thread.
bool removeTree(const QByteArray& path);
