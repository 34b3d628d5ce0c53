#pragma once

#include <QtGlobal>

// The steps of an attempt as the step strip shows them, in their order: every step before the
// current one is done, every one after it pending. An attempt only moves forward, and keeps the
// last step it reached when it fails.
enum class Phase : qint64 {
    checkVersion, // the release lookup
    downloadAndVerify, // download, verification, unpacking and the application's checks
    installApplication, // the installation script
    done, // installed
};
