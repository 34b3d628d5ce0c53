#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Release records and answers as the release service writes them.

// The channel this machine asks for, "stable-arm64" or "stable-x64", and the other one.
std::string machineChannel();
std::string otherChannel();

// A record for "mirva", "macos" and `channel` that passes every acceptance check: its versionName
// is `versionName`, its packageUrl an https address of a .zip named after it.
nlohmann::json releaseRecord(
    const std::string& versionName, qint64 buildNumber, const std::string& channel = machineChannel());

// Passed to with() to remove a member.
inline const nlohmann::json absent(nlohmann::json::value_t::discarded);

// `record` with `member` set to `value`, or removed when `value` is `absent`.
nlohmann::json with(nlohmann::json record, const std::string& member, const nlohmann::json& value);

// {"code": 200, "data": records}
std::string releaseAnswer(const std::vector<nlohmann::json>& records);
