#pragma once

#include <QString>

// The installer's configuration. The program itself only ever uses builtSettings(); tests
// construct other values (a loopback release service, a recording curl).
struct Settings {
    QString releaseServiceBaseURL; // "https://" + host, no trailing slash
    QString installerBundleIdentifier; // names the cache folder; last component MIRVAInstaller
    QString agentBundleIdentifier; // carried by the installed application; last component MirAgent
    QString curlPath; // absolute paths of the command-line tools
    QString dittoPath;
    QString codesignPath;
    QString spctlPath;
    QString osascriptPath;
    // The folder of the public keys that must have signed the release record the installer
    // accepts; empty: records are accepted unsigned, as the service gives them.
    QString releaseRecordKeys;
};

// The values fixed when this installer was built. A tool path left empty in the build names the
// tool of the same name in ../lib/mirva-installer next to the executable's folder, so an installer
// in a build tree runs that tree's tools and an installed one the installed tools.
Settings builtSettings();
