#pragma once

#include <QString>
#include <QStringList>

// Test thread. Runs the tool at `path` with `arguments` to its end (output discarded) and returns its exit
// status, or the number of the signal that ended it.
int toolStatus(const QString& path, const QStringList& arguments);
