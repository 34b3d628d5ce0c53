#pragma once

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
};

// Decodes one record; the JSON member names are the field names and unknown members are ignored.
// Strings must be JSON strings and integers JSON numbers whose value is a whole number that fits
// 64 signed bits (see wholeNumber); neither may be absent or null. A URL member may be absent or null; when present
// it must be a string that QUrl accepts in strict mode and that is not empty. Throws
// DecodingError naming the first member that breaks a rule and what it holds instead.
DesktopRelease decodeDesktopRelease(const nlohmann::json& record);

// What a JSON value is, in words: "字符串", "对象", … ; a number with its value ("数字 7"), which is short.
QString jsonKind(const nlohmann::json& value);
