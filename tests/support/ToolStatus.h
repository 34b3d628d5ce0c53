#pragma once

#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <optional>

// Test thread. Runs the tool at `path` with `arguments` to its end (output discarded) and returns its exit
// status, or the number of the signal that ended it.
int toolStatus(const QString& path, const QStringList& arguments);

// How a tool ended and what it wrote to its standard error.
struct ToolOutcome {
    int status = -1; // the exit status; -1 when a signal ended it
    QString errors;
};

// Test thread. Runs the tool at `path` with `arguments` to its end, waiting at most two minutes, and keeps its
// standard error. With `addressSpaceLimit`, the tool cannot map more than that many bytes (RLIMIT_AS), so that
// a tool that reads without bound fails on memory instead of only taking long.
ToolOutcome runTool(
    const QString& path, const QStringList& arguments, std::optional<rlim_t> addressSpaceLimit = std::nullopt);
