#pragma once

#include <QString>

// Texts of the workflow itself, and those that more than one stage shows.
namespace Texts {
inline const QString cancelled = QStringLiteral("安装已取消");
inline const QString notCompleted = QStringLiteral("安装未完成");

// The attempt has installed the release.
inline const QString installed = QStringLiteral("安装完成");
inline QString installedDetail(const QString& versionName)
{
    return QStringLiteral("MIRVA ") + versionName + QStringLiteral(" 已安装到所选位置");
}

// A tool ended with a status other than 0: `tool` is the last component of its path.
inline QString toolFailed(const QString& tool, int status)
{
    return QStringLiteral("操作失败或被取消（%1，退出码 %2）").arg(tool).arg(status);
}
} // namespace Texts
