#include "release/DesktopRelease.h"

#include "release/DecodingError.h"
#include "release/ReleaseTexts.h"
#include "release/WholeNumber.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace {

[[noreturn]] void reject(const std::string& name, const QString& expected, const json& value)
{
    throw DecodingError(ReleaseTexts::recordMemberRejected(QString::fromStdString(name), expected, jsonKind(value)));
}

const json& required(const json& record, const std::string& name)
{
    const auto member = record.find(name);
    if (member == record.end())
        throw DecodingError(ReleaseTexts::recordMissing(QString::fromStdString(name)));
    return *member;
}

QString requiredString(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    if (!value.is_string())
        reject(name, ReleaseTexts::expectedString, value);
    return QString::fromStdString(value.get<std::string>());
}

qint64 requiredInteger(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    const std::optional<qint64> number = wholeNumber(value);
    if (!number)
        reject(name, ReleaseTexts::expectedInteger, value);
    return *number;
}

std::optional<QString> optionalURL(const json& record, const std::string& name)
{
    const auto member = record.find(name);
    if (member == record.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        reject(name, ReleaseTexts::expectedURLString, *member);
    const QString text = QString::fromStdString(member->get<std::string>());
    if (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid())
        reject(name, ReleaseTexts::expectedValidURL, *member);
    return text;
}

} // namespace

QString jsonKind(const json& value)
{
    switch (value.type()) {
    case json::value_t::object:
        return ReleaseTexts::kindObject;
    case json::value_t::array:
        return ReleaseTexts::kindArray;
    case json::value_t::string:
        return ReleaseTexts::kindString;
    case json::value_t::boolean:
        return ReleaseTexts::kindBoolean;
    case json::value_t::null:
        return ReleaseTexts::kindNull;
    default:
        return ReleaseTexts::kindNumber(QString::fromStdString(value.dump()));
    }
}

DesktopRelease decodeDesktopRelease(const json& record)
{
    if (!record.is_object())
        throw DecodingError(ReleaseTexts::recordNotObject(jsonKind(record)));
    return DesktopRelease {
        requiredString(record, "productCode"),
        requiredString(record, "platform"),
        requiredString(record, "channel"),
        requiredString(record, "versionName"),
        requiredInteger(record, "buildNumber"),
        optionalURL(record, "packageUrl"),
        optionalURL(record, "downloadUrl"),
        requiredString(record, "packageHash"),
        requiredInteger(record, "packageSize"),
    };
}
