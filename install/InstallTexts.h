#pragma once

#include <QString>

// Texts of the application's checks and of its installation into the destination.
namespace InstallTexts {
// The unpacked application is being checked.
inline const QString verifying = QStringLiteral("正在验证 Apple 安装签名");
inline QString versionToInstall(const QString& versionName) { return QStringLiteral("安装版本 ") + versionName; }
// The archive holds no single application with the agent's identifier and the release's version.
inline const QString appMismatch = QStringLiteral("安装包应用标识或版本不匹配");
// A copy of the application runs, and the user has been asked to quit it.
inline const QString copyRunning = QStringLiteral("等待退出 MIRVA 后重试");

inline QString installing(const QString& versionName) { return QStringLiteral("正在安装 MIRVA ") + versionName; }
inline const QString authorize = QStringLiteral("请在系统弹窗中授权安装");
// The installer's own installation script is not among its resources.
inline const QString scriptMissing = QStringLiteral("安装器缺少安装组件，请重新下载");
// The destination's bundle does not carry the release's version after the script ran.
inline const QString versionUnconfirmed = QStringLiteral("尚未确认目标版本，请重新检查");
} // namespace InstallTexts
