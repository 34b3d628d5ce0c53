#pragma once

#include <QString>

#include <exception>
#include <string>

// A condition the installer recognises, carrying the one text the user reads. A tool's failure has
// a type of its own, ToolFailed, so that a stage can tell it apart where it catches. Errors of the
// platform (files, processes) and of the release answer's decoding are PlatformError and travel
// unchanged; a cancellation is no error at all (Cancelled).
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
