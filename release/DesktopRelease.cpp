#include "release/DesktopRelease.h"

#include "platform/PlatformError.h"
#include "release/WholeNumber.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace {

// The kind of a refused value, with the value itself for numbers, which are short.
std::string kindOf(const json& value) { return value.is_number() ? "number " + value.dump() : value.type_name(); }

[[noreturn]] void reject(const std::string& name, const std::string& expected, const json& value)
{
    throw json::type_error::create(
        302, "member '" + name + "' must be " + expected + ", but is " + kindOf(value), &value);
}

const json& required(const json& record, const std::string& name)
{
    const auto member = record.find(name);
    if (member == record.end())
        throw json::out_of_range::create(403, "member '" + name + "' is missing", &record);
    return *member;
}

QString requiredString(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    if (!value.is_string())
        reject(name, "a string", value);
    return QString::fromStdString(value.get<std::string>());
}

qint64 requiredInteger(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    const std::optional<qint64> number = wholeNumber(value);
    if (!number)
        reject(name, QStringLiteral("64 位有符号整数"), value);
    return *number;
}

std::optional<QString> optionalURL(const json& record, const std::string& name)
{
    const auto member = record.find(name);
    if (member == record.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        reject(name, "a URL string", *member);
    const QString text = QString::fromStdString(member->get<std::string>());
    if (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid())
        reject(name, "a URL", *member);
    return text;
}

} // namespace

DesktopRelease decodeDesktopRelease(const json& record)
{
    if (!record.is_object())
        throw json::type_error::create(302, "a release record must be an object, but is " + kindOf(record), &record);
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
