#include "platform/PlatformError.h"

#include <cerrno>

PlatformError::PlatformError(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

PlatformError PlatformError::fromErrno(int error) { return PlatformError(errnoCause(error)); }

PlatformError PlatformError::fromErrno(int error, const QString& action)
{
    return PlatformError(action + QStringLiteral("：") + errnoCause(error));
}

// The causes the installer can meet with files, folders and tools; any other by its number.
QString errnoCause(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
        return QStringLiteral("没有访问权限");
    case EPERM:
        return QStringLiteral("不允许此操作");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EFBIG:
        return QStringLiteral("文件过大");
    case EROFS:
        return QStringLiteral("文件系统只读");
    case EIO:
        return QStringLiteral("读写出错");
    case EEXIST:
        return QStringLiteral("已经存在");
    case ENOTEMPTY:
        return QStringLiteral("文件夹不是空的");
    case EXDEV:
        return QStringLiteral("不在同一个文件系统上");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("正被占用");
    case ENOEXEC:
        return QStringLiteral("不是可执行的程序");
    case E2BIG:
        return QStringLiteral("参数过长");
    case ENAMETOOLONG:
        return QStringLiteral("路径过长");
    case ELOOP:
        return QStringLiteral("符号链接层次过多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    case EAGAIN:
        return QStringLiteral("系统资源暂时不足");
    case EINTR:
        return QStringLiteral("被中断");
    default:
        return QStringLiteral("系统错误（错误号 %1）").arg(error);
    }
}
