#pragma once

#include <QString>
#include <QtGlobal>

// File-system operations by path. Failures are PlatformError naming the file and the cause.

// The size in bytes that the file system records for the entry at `path` itself (a symbolic
// link's own size, not its target's), read without opening it. Throws PlatformError when the
// attributes cannot be read.
qint64 fileSize(const QString& path);

// Whether anything, a dangling symbolic link included, is at `path`.
bool exists(const QString& path);

// Whether `path` is a plain file itself: not a folder, not a symbolic link, not a device.
bool isPlainFile(const QString& path);

// Moves the file at `from` to `to` within one file system. Throws PlatformError on failure, and
// then `from` stays where it was.
void moveFile(const QString& from, const QString& to);

// Removes whatever is at `path` if it can: a file, a symbolic link (never what it points to) or a
// folder with everything in it, whatever modes its folders carry, following no link out of it.
// Clean-up that fails is of no consequence to the caller.
void removeItem(const QString& path);

// The bytes that an unprivileged user may still write on the file system of `folder`. Throws
// PlatformError when it cannot be read.
qint64 freeSpace(const QString& folder);

// Creates the folder at `path` and any missing parents. Throws PlatformError when it cannot.
void createFolder(const QString& path);
