#pragma once

#include <QString>

#include <array>
#include <cerrno>

// Texts of what the operating system refuses: the action that failed and the cause.
namespace PlatformTexts {
// Stands between the action and its cause: "无法启动 curl：文件不存在".
inline const QString causeSeparator = QStringLiteral("：");

// The actions, each naming the tool, file or folder it concerns.
inline QString cannotStart(const QString& tool) { return QStringLiteral("无法启动 %1").arg(tool); }
inline QString cannotOpen(const QString& file) { return QStringLiteral("无法打开 %1").arg(file); }
inline QString cannotRead(const QString& file) { return QStringLiteral("无法读取 %1").arg(file); }
inline QString cannotReadSize(const QString& file) { return QStringLiteral("无法读取 %1 的大小").arg(file); }
inline QString cannotMove(const QString& from, const QString& to)
{
    return QStringLiteral("无法把 %1 移到 %2").arg(from, to);
}
inline QString cannotReadFreeSpace(const QString& folder)
{
    return QStringLiteral("无法读取 %1 所在磁盘的可用空间").arg(folder);
}
inline QString cannotCreateFolder(const QString& folder) { return QStringLiteral("无法创建文件夹 %1").arg(folder); }
inline const QString cannotReceiveSignals = QStringLiteral("无法接收退出信号");
inline const QString noCachesFolder = QStringLiteral("找不到用户的缓存文件夹：XDG_CACHE_HOME 和 HOME 都未设置");

// The causes the installer can meet with files, folders and tools, by errno value.
struct ErrnoCause {
    int error;
    QString text;
};
inline const QString inUse = QStringLiteral("正被占用");
inline const QString tooManyOpenFiles = QStringLiteral("打开的文件过多");
inline const std::array<ErrnoCause, 24> errnoCauses { {
    { ENOENT, QStringLiteral("文件不存在") },
    { EACCES, QStringLiteral("没有访问权限") },
    { EPERM, QStringLiteral("不允许此操作") },
    { EISDIR, QStringLiteral("这是一个文件夹") },
    { ENOTDIR, QStringLiteral("路径中有一项不是文件夹") },
    { ENOSPC, QStringLiteral("磁盘空间不足") },
    { EDQUOT, QStringLiteral("超出磁盘配额") },
    { EFBIG, QStringLiteral("文件过大") },
    { EROFS, QStringLiteral("文件系统只读") },
    { EIO, QStringLiteral("读写出错") },
    { EEXIST, QStringLiteral("已经存在") },
    { ENOTEMPTY, QStringLiteral("文件夹不是空的") },
    { EXDEV, QStringLiteral("不在同一个文件系统上") },
    { EBUSY, inUse },
    { ETXTBSY, inUse },
    { ENOEXEC, QStringLiteral("不是可执行的程序") },
    { E2BIG, QStringLiteral("参数过长") },
    { ENAMETOOLONG, QStringLiteral("路径过长") },
    { ELOOP, QStringLiteral("符号链接层次过多") },
    { ENOMEM, QStringLiteral("内存不足") },
    { EMFILE, tooManyOpenFiles },
    { ENFILE, tooManyOpenFiles },
    { EAGAIN, QStringLiteral("系统资源暂时不足") },
    { EINTR, QStringLiteral("被中断") },
} };
// Any other cause, by its number.
inline QString otherCause(int error) { return QStringLiteral("系统错误（错误号 %1）").arg(error); }
} // namespace PlatformTexts
