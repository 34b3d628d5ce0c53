#pragma once

#include <QString>

// Texts of the installation into the destination.
namespace InstallTexts {
inline QString installing(const QString& versionName) { return QStringLiteral("正在安装 MIRVA ") + versionName; }
inline const QString authorize = QStringLiteral("请在系统弹窗中授权安装");
// The installer's own installation script is not among its resources.
inline const QString scriptMissing = QStringLiteral("安装器缺少安装组件，请重新下载");
// The destination's bundle does not carry the release's version after the script ran.
inline const QString versionUnconfirmed = QStringLiteral("尚未确认目标版本，请重新检查");
} // namespace InstallTexts
