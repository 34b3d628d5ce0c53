#pragma once

#include <QString>

// Any thread. How many running processes run a program that lies inside an application bundle
// carrying `bundleIdentifier`, wherever that bundle is and whatever its folder is called: as their
// executable, or as a file inside the bundle named on their command line (a script, whose
// executable is its interpreter). Processes that cannot be inspected (another user's, ended
// meanwhile) are skipped.
int runningApplicationCount(const QString& bundleIdentifier);
