#pragma once

#include "install/StagingFolder.h"

#include <QString>

// The unpacked application that passed every check, handed from the checks to the installation.
// Its staging folder goes with it.
struct StagedApp {
    StagingFolder stagingFolder;
    QString app; // the application bundle at the top level of `stagingFolder`
};
