#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// One release record of the release service, as decoded from its JSON answer.
struct DesktopRelease {
    QString productCode;
    QString platform;
    QString channel;
    QString versionName;
    qint64 buildNumber = 0;
    std::optional<QString> packageUrl;  // URL text exactly as the service wrote it
    std::optional<QString> downloadUrl; // URL text exactly as the service wrote it
    QString packageHash;
    qint64 packageSize = 0;

    // Where the archive is fetched from: packageUrl, else downloadUrl.
    std::optional<QString> archiveURL() const { return packageUrl ? packageUrl : downloadUrl; }
};
