#include "release/DesktopRelease.h"

#include "platform/PlatformError.h"
#include "release/WholeNumber.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace {

[[noreturn]] void reject(const std::string& name, const QString& expected, const json& value)
{
    throw PlatformError(QStringLiteral("正式版本记录的 %1 应为%2，实为%3")
                            .arg(QString::fromStdString(name), expected, jsonKind(value)));
}

const json& required(const json& record, const std::string& name)
{
    const auto member = record.find(name);
    if (member == record.end())
        throw PlatformError(QStringLiteral("正式版本记录缺少 %1").arg(QString::fromStdString(name)));
    return *member;
}

QString requiredString(const json& record, const std::string& name)
{
    const json& value = required(record, name);
    if (!value.is_string())
        reject(name, QStringLiteral("字符串"), value);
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
        reject(name, QStringLiteral("网址字符串"), *member);
    const QString text = QString::fromStdString(member->get<std::string>());
    if (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid())
        reject(name, QStringLiteral("有效的网址"), *member);
    return text;
}

} // namespace

QString jsonKind(const json& value)
{
    switch (value.type()) {
    case json::value_t::object:
        return QStringLiteral("对象");
    case json::value_t::array:
        return QStringLiteral("数组");
    case json::value_t::string:
        return QStringLiteral("字符串");
    case json::value_t::boolean:
        return QStringLiteral("布尔值");
    case json::value_t::null:
        return QStringLiteral("空值");
    default:
        return QStringLiteral("数字 ") + QString::fromStdString(value.dump());
    }
}

DesktopRelease decodeDesktopRelease(const json& record)
{
    if (!record.is_object())
        throw PlatformError(QStringLiteral("正式版本记录应为对象，实为%1").arg(jsonKind(record)));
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
