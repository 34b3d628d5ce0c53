#pragma once

#include <QString>

#include <exception>
#include <string>

// A condition the installer recognises, carrying the one text the user reads. Two conditions have
// types of their own, Cancelled and ToolFailed, so that a stage can tell them apart where it
// catches. Errors of the platform (files, processes) and of the release answer's decoding are
// other std::exception types and travel unchanged.
class InstallerError : public std::exception {
public:
    explicit InstallerError(QString message)
        : message(std::move(message))
        , utf8(this->message.toStdString())
    {
    }

    const char* what() const noexcept override { return utf8.c_str(); }

    const QString message;

private:
    const std::string utf8;
};

// The text shown under "安装未完成" for any error that ends an attempt.
inline QString describe(const std::exception& error)
{
    if (const auto* installerError = dynamic_cast<const InstallerError*>(&error))
        return installerError->message;
    return QString::fromUtf8(error.what());
}
