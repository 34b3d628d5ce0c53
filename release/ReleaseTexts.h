#pragma once

#include <QString>

// Texts of the release lookup.
namespace ReleaseTexts {
// The answer is unusable as a whole: too large, an array at the top, a refused "code", no "data".
inline const QString readFailed = QStringLiteral("正式版本记录读取失败");
// The cache folder's disk is full, so that the answer cannot be stored.
inline const QString diskFull = QStringLiteral("磁盘空间不足，无法保存正式版本记录：缓存文件夹所在磁盘已满");
// No release for this machine, or the newest one cannot be installed.
inline const QString noValidRelease = QStringLiteral("此架构尚无有效正式安装版本，请稍后重试");
} // namespace ReleaseTexts
