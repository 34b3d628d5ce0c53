#pragma once

#include <QString>

// Any thread. How many running processes execute a program that lies inside an application bundle
// carrying `bundleIdentifier`, wherever that bundle is and whatever its folder is called.
// Processes that cannot be inspected (another user's, ended meanwhile) are skipped.
int runningApplicationCount(const QString& bundleIdentifier);
