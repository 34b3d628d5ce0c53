#include "release/AnswerFile.h"

#include "base/InstallerError.h"
#include "platform/PlatformError.h"
#include "release/ReleaseTexts.h"

#include <QFile>
#include <QUuid>

AnswerFile::AnswerFile(const QString& folder)
    : filePath(folder + QStringLiteral("/release-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".json"))
{
}

AnswerFile::~AnswerFile() { QFile::remove(filePath); }

QByteArray AnswerFile::read() const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(file.errorString().toStdString());
    const QByteArray answer = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(file.errorString().toStdString());
    if (answer.size() > limit)
        throw InstallerError(ReleaseTexts::readFailed);
    return answer;
}
