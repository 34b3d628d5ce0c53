#include "release/AnswerFile.h"

#include "base/InstallerError.h"
#include "platform/FileSystem.h"
#include "platform/InputFile.h"
#include "release/ReleaseTexts.h"

#include <QFile>
#include <QUuid>

AnswerFile::AnswerFile(const QString& folder)
    : filePath(folder + QStringLiteral("/release-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
#include <exception>

#include <cstddef>
#include <span>

        + QStringLiteral(".json"))
{
}

AnswerFile::~AnswerFile() { QFile::remove(filePath); }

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
    return answer;
}
    answer.truncate(qsizetype(length));
