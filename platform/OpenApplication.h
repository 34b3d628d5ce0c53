#pragma once

#include <QString>

// Any thread. Starts the application bundle at `bundlePath` as the user who runs the installer:
// its CFBundleExecutable from Contents/MacOS, detached from the installer (a session of its own,
// no inherited descriptors, standard streams on the null device) so that it outlives it.
// Returns whether it was started.
bool openApplication(const QString& bundlePath);
