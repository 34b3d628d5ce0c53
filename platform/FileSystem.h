#pragma once

#include <QString>
#include <QtGlobal>

// File-system operations by path. Failures are PlatformError naming the file and the cause.

// The size in bytes that the file system records for the file at `path`, read from its
// attributes without opening it. Throws PlatformError when the attributes cannot be read.
qint64 fileSize(const QString& path);

// Moves the file at `from` to `to` within one file system. Throws PlatformError on failure, and
// then `from` stays where it was.
void moveFile(const QString& from, const QString& to);

// Removes the file at `path` if it can; clean-up that fails is of no consequence to the caller.
void removeFile(const QString& path);
