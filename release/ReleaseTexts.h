#pragma once

#include <QString>

// Texts of the release lookup.
namespace ReleaseTexts {
// The answer is unusable as a whole: too large, an array at the top, a refused "code", no "data".
inline const QString readFailed = QStringLiteral("正式版本记录读取失败");
// No release for this machine, or the newest one cannot be installed.
inline const QString noValidRelease = QStringLiteral("此架构尚无有效正式安装版本，请稍后重试");
} // namespace ReleaseTexts
