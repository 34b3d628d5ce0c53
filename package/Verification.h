#pragma once

#include <QString>

struct DesktopRelease;
class Runner;

// Worker thread. Returns when the file at `path` is exactly the archive that `release` describes:
// its size equals packageSize and its SHA-256 digest equals packageHash (in any letter case).
// Throws InstallerError "安装包大小校验失败" (decided from the file's attributes, before any byte
// is read) or "安装包 SHA-256 校验失败"; Cancelled when `runner` has been asked to cancel while
// the file is hashed; PlatformError when the file cannot be examined, opened or read.
// The file is read one chunk at a time and is neither changed nor removed.
void verify(const QString& path, const DesktopRelease& release, Runner& runner);
