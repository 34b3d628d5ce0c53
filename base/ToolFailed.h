#pragma once

#include "base/InstallerError.h"
#include "base/Texts.h"

#include <utility>

// A command-line tool ended with a status other than 0, cancellation aside:
// "操作失败或被取消（curl，退出码 22）".
class ToolFailed : public InstallerError {
public:
    // `tool` is the last component of the tool's path; `status` its exit code, or the number of
    // the signal that ended it.
    ToolFailed(QString tool, int status)
        : InstallerError(Texts::toolFailed(tool, status))
        , tool(std::move(tool))
        , status(status)
    {
    }

    const QString tool;
    const int status;
};
