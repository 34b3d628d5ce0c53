#pragma once

#include "base/Mebibyte.h"

#include <QString>

// Texts of the download and its verification.
namespace PackageTexts {
inline QString downloading(const QString& versionName) { return QStringLiteral("正在下载 MIRVA ") + versionName; }
inline const QString downloadingDetail = QStringLiteral("从 CDN 下载，网络中断后可继续");

// The file's size is not the release's packageSize, or the server sent more than that.
inline const QString sizeCheckFailed = QStringLiteral("安装包大小校验失败");
inline const QString digestCheckFailed = QStringLiteral("安装包 SHA-256 校验失败");
// OpenSSL's SHA-256 is missing or out of memory.
inline const QString digestUnavailable = QStringLiteral("无法计算 SHA-256：OpenSSL 出错");

// The cache folder's disk cannot take the rest of the archive: `needed` and `free` in bytes.
inline QString diskFull(qint64 needed, qint64 free)
{
    return QStringLiteral("磁盘空间不足，无法下载安装包：还需 %1 MB，缓存文件夹所在磁盘仅剩 %2 MB")
        .arg(double(needed) / double(mebibyte), 0, 'f', 1)
        .arg(double(free) / double(mebibyte), 0, 'f', 1);
}
} // namespace PackageTexts
