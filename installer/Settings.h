#pragma once

#include <QString>

// The installer's configuration. The program itself only ever uses builtSettings(); tests
// construct other values (a loopback release service, a recording curl).
struct Settings {
    QString releaseServiceBaseURL; // "https://" + host, no trailing slash
    QString installerBundleIdentifier; // names the cache folder; last component MIRVAInstaller
    QString agentBundleIdentifier; // carried by the installed application; last component MirAgent
    QString curlPath; // absolute path of curl
};

// The values fixed when this installer was built.
Settings builtSettings();
