#pragma once

#include <QString>

#include <cstddef>

// Texts of the release lookup.
namespace ReleaseTexts {
// The answer is unusable as a whole: too large, an array at the top, a refused "code", no "data".
inline const QString readFailed = QStringLiteral("正式版本记录读取失败");
// The cache folder's disk is full, so that the answer cannot be stored.
inline const QString diskFull = QStringLiteral("磁盘空间不足，无法保存正式版本记录：缓存文件夹所在磁盘已满");
// No release for this machine, or the newest one cannot be installed.
inline const QString noValidRelease = QStringLiteral("此架构尚无有效正式安装版本，请稍后重试");

// What is wrong with the answer or one of its records, shown in the detail.
inline const QString answerEmpty = QStringLiteral("正式版本服务的回答是空的");
inline QString answerNotJson(std::size_t byte)
{
    return QStringLiteral("正式版本服务的回答不是有效的 JSON（第 %1 个字节处出错）").arg(byte);
}
inline const QString answerNumberOutOfRange = QStringLiteral("正式版本服务的回答中有超出范围的数字");
inline QString answerNotStructured(const QString& kind)
{
    return QStringLiteral("正式版本服务的回答应为对象或数组，实为%1").arg(kind);
}
inline const QString dataIsObject = QStringLiteral("正式版本服务的回答中 data 应为正式版本记录的数组，实为对象");
inline QString recordNotObject(const QString& kind) { return QStringLiteral("正式版本记录应为对象，实为%1").arg(kind); }
inline QString recordMissing(const QString& name) { return QStringLiteral("正式版本记录缺少 %1").arg(name); }
inline QString recordMemberRejected(const QString& name, const QString& expected, const QString& kind)
{
    return QStringLiteral("正式版本记录的 %1 应为%2，实为%3").arg(name, expected, kind);
}

// What a record's member should have been.
inline const QString expectedString = QStringLiteral("字符串");
inline const QString expectedInteger = QStringLiteral("64 位有符号整数");
inline const QString expectedURLString = QStringLiteral("网址字符串");
inline const QString expectedValidURL = QStringLiteral("有效的网址");

// The kind of a JSON value that stood where another was expected.
inline const QString kindObject = QStringLiteral("对象");
inline const QString kindArray = QStringLiteral("数组");
inline const QString kindString = QStringLiteral("字符串");
inline const QString kindBoolean = QStringLiteral("布尔值");
inline const QString kindNull = QStringLiteral("空值");
inline QString kindNumber(const QString& value) { return QStringLiteral("数字 ") + value; }
} // namespace ReleaseTexts
