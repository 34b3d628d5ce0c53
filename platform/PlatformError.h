#pragma once

#include <QString>

#include <stdexcept>

// An error reported by the operating system or one of its libraries, described in the
// application's language: what could not be done, with which tool or file, and why.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& description);

    // "`action`：" + the cause, e.g. fromErrno(ENOENT, "无法启动 curl") for "无法启动 curl：文件不存在".
    static PlatformError fromErrno(int error, const QString& action);
};

// The cause of an errno value in words. Any thread.
QString errnoCause(int error);
