#pragma once

#include <QString>

#include <array>

// Texts of the window: its controls, its alerts and the step strip.
namespace WindowTexts {
inline const QString windowTitle = QStringLiteral("MIRVA 安装程序");
inline const QString subtitle = QStringLiteral("安装最新版本，即可开始");
inline const QString locationLabel = QStringLiteral("安装位置");
inline const QString progressName = QStringLiteral("安装进度");
inline const QString logoName = QStringLiteral("MIRVA 标志");

// What the controls show before the first attempt.
inline const QString heading = QStringLiteral("安装 MIRVA");
inline const QString browse = QStringLiteral("浏览…");
inline const QString status = QStringLiteral("安装最新版本的Velloa MIRVA");
inline const QString detail = QStringLiteral("每次安装均从正式版本服务获取最新版");
inline const QString install = QStringLiteral("立即安装");
inline const QString later = QStringLiteral("稍后");

// The button once an attempt has ended.
inline const QString finishAndOpen = QStringLiteral("完成并启动");
inline const QString retry = QStringLiteral("重试安装");

// The typed destination is not an absolute folder path.
inline const QString destinationInvalid = QStringLiteral("安装目录无效");
inline const QString destinationInvalidDetail = QStringLiteral("请填写绝对目录路径");

// The first report of an attempt, before the release service answers.
inline const QString readingLatest = QStringLiteral("正在读取最新版本");
inline const QString connecting = QStringLiteral("连接正式版本服务…");

inline const QString chooserTitle = QStringLiteral("选择安装位置");

// The window cannot close while the system installation runs.
inline const QString installingTitle = QStringLiteral("正在安装应用");
inline const QString installingMessage = QStringLiteral("系统安装已开始，请等待完成或在系统授权窗口取消。");

// Closing the window during an attempt asks first.
inline const QString notFinishedTitle = QStringLiteral("安装尚未完成");
inline const QString notFinishedMessage
    = QStringLiteral("退出将停止当前操作。下次启动可继续下载。系统安装已经开始时，请等待系统安装完成。");
inline const QString keepInstalling = QStringLiteral("继续安装");
inline const QString quit = QStringLiteral("退出");

// A copy of the application runs, so that its bundle cannot be replaced.
inline const QString quitApplicationTitle = QStringLiteral("请先退出 MIRVA 再安装");
inline const QString quitApplicationMessage
    = QStringLiteral("请保存工作并退出 MIRVA，然后重新点击安装。已下载的安装包会保留。");

// The step strip: the steps' names, and each state in words for assistive technology (done,
// current, pending), joined as "name：state；name：state".
inline const std::array<QString, 4> stepNames { QStringLiteral("检查版本"), QStringLiteral("下载与校验"),
    QStringLiteral("安装应用"), QStringLiteral("完成") };
inline const std::array<QString, 3> spokenStates { QStringLiteral("已完成"), QStringLiteral("进行中"),
    QStringLiteral("未开始") };
inline const QString stateSeparator = QStringLiteral("：");
inline const QString stepSeparator = QStringLiteral("；");

// The heading by phase.
inline const QString headingPreparing = QStringLiteral("正在准备 MIRVA");
inline const QString headingInstalling = QStringLiteral("正在安装 MIRVA");
inline const QString headingCompleted = QStringLiteral("安装完成");
} // namespace WindowTexts
