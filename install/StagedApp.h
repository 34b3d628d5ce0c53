#pragma once

#include <QString>

// The unpacked application that passed every check, handed from the checks to the installation.
struct StagedApp {
    QString stagingFolder; // a folder of its own in the cache folder, removed when the attempt ends
    QString app; // the application bundle at the top level of `stagingFolder`
};

// Any thread. Removes the staging folder and everything in it; a failure is of no consequence.
void removeStagingFolder(const QString& stagingFolder);
