/*
 * Builds release records and the JSON answer that wraps them, for tests to alter one member at a
 * time.
 */
#include "tests/support/ReleaseRecords.h"

#include <QSysInfo>

std::string machineChannel()
{
    // Any architecture other than arm64 counts as x64.
    return QSysInfo::currentCpuArchitecture() == QLatin1String("arm64") ? "stable-arm64" : "stable-x64";
}

std::string otherChannel() { return machineChannel() == "stable-arm64" ? "stable-x64" : "stable-arm64"; }

nlohmann::json releaseRecord(const std::string& versionName, qint64 buildNumber, const std::string& channel)
{
    return {
        { "productCode", "mirva" },
        { "platform", "macos" },
        { "channel", channel },
        { "versionName", versionName },
        { "buildNumber", buildNumber },
        { "packageUrl", "https://cdn.invalid/mirva/MIRVA-" + versionName + ".zip" },
        { "packageHash", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08" },
        { "packageSize", 52428800 },
    };
}

nlohmann::json with(nlohmann::json record, const std::string& member, const nlohmann::json& value)
{
    // A discarded value removes the member, while a JSON null is stored as null. The record is
    // taken by value, so the caller's stays unchanged.
    if (value.is_discarded())
        record.erase(member);
    else
        record[member] = value;
    return record;
}

std::string releaseAnswer(const std::vector<nlohmann::json>& records)
{
    // With no records, data is an empty array: {"code":200,"data":[]}.
    return nlohmann::json { { "code", 200 }, { "data", records } }.dump();
}
