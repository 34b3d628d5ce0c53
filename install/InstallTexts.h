#pragma once

#include <QString>

// Texts of the installation into the destination.
namespace InstallTexts {
// Unpacking and checking the archive's bundle.
inline const QString verifying = QStringLiteral("正在验证 Apple 安装签名");
inline QString verifyingDetail(const QString& versionName) { return QStringLiteral("安装版本 ") + versionName; }
inline QString cannotReadFolder(const QString& folder) { return QStringLiteral("无法读取文件夹 %1").arg(folder); }
// The archive does not hold exactly one bundle of the application in the release's version.
inline const QString bundleMismatch = QStringLiteral("安装包应用标识或版本不匹配");
// A copy of the application runs, and the user was asked to quit it.
inline const QString waitForQuit = QStringLiteral("等待退出 MIRVA 后重试");

inline QString installing(const QString& versionName) { return QStringLiteral("正在安装 MIRVA ") + versionName; }
inline const QString authorize = QStringLiteral("请在系统弹窗中授权安装");
// The installer's own installation script is not among its resources.
inline const QString scriptMissing = QStringLiteral("安装器缺少安装组件，请重新下载");
// The destination's bundle does not carry the release's version after the script ran.
inline const QString versionUnconfirmed = QStringLiteral("尚未确认目标版本，请重新检查");
} // namespace InstallTexts
