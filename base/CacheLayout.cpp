/*
 * Builds and recognises cache names from one shared set of constants: each maker joins a UUID or
 * digest to fixed parts, and the matching check assembles its pattern from the same parts. A
 * changed prefix or suffix therefore reaches both sides at once. Nothing here touches the disk.
 */
#include "base/CacheLayout.h"

#include <QRegularExpression>
#include <QUuid>

namespace {

// Matching is case-sensitive, so this depends on the toUpper() in newUuidName(): a lower-case UUID
// would be refused.
const QString uuidPattern = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
const QString answerPrefix = QStringLiteral("release-");
const QString answerSuffix = QStringLiteral(".json");
const QString archiveSuffix = QStringLiteral(".zip");
const QString partialSuffix = QStringLiteral(".partial");

QString newUuidName() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QRegularExpression wholeName(const QString& pattern)
{
    // Anchored at both ends; otherwise a name that merely contains a match, such as a staging UUID
    // followed by ".old", would pass.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

QString CacheLayout::newAnswerFileName() { return answerPrefix + newUuidName() + answerSuffix; }

bool CacheLayout::isAnswerFileName(const QString& name)
{
    static const QRegularExpression answer
        = wholeName(QRegularExpression::escape(answerPrefix) + uuidPattern + QRegularExpression::escape(answerSuffix));
    return answer.match(name).hasMatch();
}

// The hash is not checked here: anything but 64 hexadecimal digits yields a name that
// isArchiveFileName() rejects.
QString CacheLayout::archiveFileName(const QString& packageHash) { return packageHash.toLower() + archiveSuffix; }

QString CacheLayout::partialFileName(const QString& packageHash)
{
    return archiveFileName(packageHash) + partialSuffix;
}

bool CacheLayout::isArchiveFileName(const QString& name)
{
    static const QRegularExpression archive
        = wholeName(QStringLiteral("[0-9a-f]{64}") + QRegularExpression::escape(archiveSuffix) + QStringLiteral("(")
            + QRegularExpression::escape(partialSuffix) + QStringLiteral(")?"));
    return archive.match(name).hasMatch();
}

QString CacheLayout::newStagingFolderName() { return newUuidName(); }

bool CacheLayout::isStagingFolderName(const QString& name)
{
    static const QRegularExpression staging = wholeName(uuidPattern);
    return staging.match(name).hasMatch();
}

QString CacheLayout::acceptedReleasesFileName() { return QStringLiteral("accepted-releases.json"); }

QString CacheLayout::acceptedReleasesTemporaryTemplate() { return QStringLiteral(".accepted-releases-XXXXXX"); }
