#pragma once

#include "tools/common/ChildProcess.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Starts a command-line tool as the installer runs every tool: `path` with `arguments` (argv[0]
// is the path), its standard output and error on /dev/null, no other descriptor inherited, every
// signal at its default action and none blocked, standard input, environment and working
// directory shared with the installer. It cannot outlive the installer: the kernel kills it when
// the calling thread ends, whatever ended it (a crash, kill -9), so that thread must outlive the
// tool, as the worker thread that waits for it does. No file it writes grows beyond
// `fileSizeLimit` bytes: a write past it fails (EFBIG) instead of filling the disk. Throws
// PlatformError "无法启动 <tool>：<cause>" when the tool cannot be started.
ChildProcess launchTool(
    const QString& path, const QStringList& arguments, std::optional<qint64> fileSizeLimit = std::nullopt);
