/*
 * Ties an answer file's life to an object: the constructor only composes the path, another program
 * writes the file, and the destructor deletes it. read() and overflowed() look at whatever is on
 * disk when called.
 */
#include "release/AnswerFile.h"

#include "base/CacheLayout.h"
#include "base/InstallerError.h"
#include "platform/FileSystem.h"
#include "platform/InputFile.h"
#include "release/ReleaseTexts.h"

#include <QDir>
#include <QFile>

#include <exception>

#include <cstddef>
#include <span>

AnswerFile::AnswerFile(const QString& folder)
    : filePath(folder + QLatin1Char('/') + CacheLayout::newAnswerFileName())
{
}

AnswerFile::~AnswerFile() { QFile::remove(filePath); }

void AnswerFile::removeLeftovers(const QString& folder)
{
    const QDir entries(folder);
    // Hidden and System widen the listing to dot names and, on Unix, to broken links and special
    // files.
    for (const QString& entry :
        entries.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (CacheLayout::isAnswerFileName(entry))
            removeItem(entries.filePath(entry));
}

bool AnswerFile::overflowed() const
{
    try {
        return fileSize(filePath) >= writeLimit;
    } catch (const std::exception&) {
        // An unknown size counts as no overflow, so a caller handling another error can keep that
        // one.
        return false;
    }
}

QByteArray AnswerFile::read() const
{
    InputFile file(filePath);
    // The spare byte tells an answer of exactly `limit` bytes from a longer one.
    QByteArray answer(limit + 1, Qt::Uninitialized);
    const std::span buffer(reinterpret_cast<std::byte*>(answer.data()), std::size_t(answer.size()));
    std::size_t length = 0;
    // A read may deliver less than asked, so it repeats until end of file or a full buffer.
    while (length < buffer.size()) {
        const std::size_t read = file.read(buffer.subspan(length));
        if (read == 0)
            break;
        length += read;
    }
    if (qint64(length) > limit)
        throw InstallerError(ReleaseTexts::readFailed);
    answer.truncate(qsizetype(length));
    return answer;
}
