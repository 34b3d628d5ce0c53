#pragma once

#include <QString>

// Any thread. How many running processes run a copy of the application carrying
// `bundleIdentifier`, wherever its bundle is and whatever its folder is called: a process counts
// when its executable, or else the script that its interpreter runs (the first argument that
// names a file), resolved against the process's own working folder and through links, is a file
// in the Contents/MacOS folder of a bundle with that identifier. Processes that cannot be
// inspected (another user's, ended meanwhile) are skipped.
int runningApplicationCount(const QString& bundleIdentifier);
