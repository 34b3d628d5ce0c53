#pragma once

#include "tools/release-protocol/ReleaseProtocol.h"

#include <QByteArray>
#include <QString>

// The file that receives the release service's answer, under a new answer file name of the cache
// layout in a given folder. It is removed when the object goes, whether or not it was ever
// written; a failure to remove it is ignored. Worker thread.
class AnswerFile {
public:
    // The largest answer read, 1 MiB. curl may write one byte more, which shows that the answer
    // was larger, and is stopped there.
    static constexpr qint64 limit = qint64(releaseProtocol::answerLimit);
    static constexpr qint64 writeLimit = limit + 1;

    // Removes the answer files that queries killed or quit before their end left in `folder`:
    // every entry with an answer file name of the cache layout. Call before a new query;
    // no other query can be running then, as attempts run one at a time in a single installer.
    static void removeLeftovers(const QString& folder);

    explicit AnswerFile(const QString& folder);
    ~AnswerFile();

    AnswerFile(const AnswerFile&) = delete;
    AnswerFile& operator=(const AnswerFile&) = delete;

    const QString& path() const { return filePath; }

    // The whole answer. curl enforces its size limit only when the server announces a length, so
    // a larger file is refused here with InstallerError "正式版本记录读取失败" without reading it
    // all. Throws PlatformError when the file is missing or unreadable.
    QByteArray read() const;

    // Whether the answer reached writeLimit, so that curl was stopped before its end.
    bool overflowed() const;

private:
    const QString filePath;
};
