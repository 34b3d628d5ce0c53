#pragma once

#include "tools/release-protocol/RecordSeal.h"
#include "tools/release-protocol/ReleaseRecord.h"

#include <QString>
#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One release record of the release service, as decoded from its JSON answer.
struct DesktopRelease {
    QString productCode;
    QString platform;
    QString channel;
    QString versionName;
    qint64 buildNumber = 0;
    std::optional<QString> packageUrl; // URL text exactly as the service wrote it
    std::optional<QString> downloadUrl; // URL text exactly as the service wrote it
    QString packageHash;
    qint64 packageSize = 0;

    // Where the archive is fetched from: packageUrl, else downloadUrl.
    std::optional<QString> archiveURL() const { return packageUrl ? packageUrl : downloadUrl; }
};

// A release the installer accepts (see acceptedRelease): its record and the URL its archive is
// fetched from, which such a release always has.
struct AcceptedRelease : DesktopRelease {
    QString packageURL; // the record's archiveURL()
    ReleaseRecord record; // the same record as the publisher's command writes it, which its signature covers
    std::optional<RecordSeal> seal; // the record's signature members, when it carries them
};

// Decodes one record by the rules of decodeReleaseRecord, the publisher's and the installers'
// alike; a URL member must be one that QUrl accepts in strict mode. Throws DecodingError naming
// the first member that breaks a rule and what it holds instead.
DesktopRelease decodeDesktopRelease(const nlohmann::json& record);
