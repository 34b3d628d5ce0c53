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

// An installer that requires signed records refuses the chosen one: it is not signed by one of its
// keys; it has expired or claims to be signed in the future; it is older than one it accepted.
inline const QString recordSignatureInvalid = QStringLiteral("正式版本记录签名无效");
inline const QString recordExpired = QStringLiteral("正式版本记录已过期");
inline const QString recordOlderThanAccepted = QStringLiteral("正式版本记录早于已安装的版本");
// OpenSSL, which checks the signatures, cannot be opened or lacks a function.
inline const QString signatureCheckUnavailable = QStringLiteral("无法核对正式版本记录签名：OpenSSL 出错");

// What is wrong with the answer, shown in the detail; what is wrong with one of its records is in
// RecordTexts.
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
} // namespace ReleaseTexts
