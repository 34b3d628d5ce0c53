#include "release/AnswerFile.h"

#include "base/InstallerError.h"
#include "base/UuidName.h"
#include "platform/FileSystem.h"
#include "platform/InputFile.h"
#include "release/ReleaseTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <exception>

#include <cstddef>
#include <span>

AnswerFile::AnswerFile(const QString& folder)
    : filePath(folder + QStringLiteral("/release-") + newUuidName() + QStringLiteral(".json"))
{
}

AnswerFile::~AnswerFile() { QFile::remove(filePath); }

void AnswerFile::removeLeftovers(const QString& folder)
{
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("release-") + uuidNamePattern() + QStringLiteral("\\.json")));
    const QDir entries(folder);
    for (const QString& entry : entries.entryList({ QStringLiteral("release-*.json") },
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.match(entry).hasMatch())
            removeItem(entries.filePath(entry));
}

bool AnswerFile::overflowed() const
{
    try {
        return fileSize(filePath) >= writeLimit;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray AnswerFile::read() const
{
    InputFile file(filePath);
    QByteArray answer(limit + 1, Qt::Uninitialized);
    const std::span buffer(reinterpret_cast<std::byte*>(answer.data()), std::size_t(answer.size()));
    std::size_t length = 0;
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
