/*
 * Turns a folder tree into a sorted map from relative path to a short description, so that two
 * trees compare with one map comparison. treeSnapshot walks the folder and passes each path it
 * keeps to describe, which throws std::runtime_error for an entry it cannot read, so a snapshot is
 * complete or not returned at all.
 */
#include "tests/publishing/TreeSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString describe(const QString& path)
{
    struct stat status { };
    // lstat looks at a link itself, so a dangling link is no error.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw std::runtime_error("cannot read " + path.toStdString());
    // Keeps the permission, set-ID and sticky bits, in octal: 0100644 gives "644".
    const QString mode = QString::number(status.st_mode & 07777, 8);
    if (S_ISLNK(status.st_mode)) {
        std::array<char, PATH_MAX> target {};
        const ssize_t length = readlink(QFile::encodeName(path).constData(), target.data(), target.size());
        if (length < 0)
            throw std::runtime_error("cannot read the link " + path.toStdString());
        // readlink writes no terminating null, so the length must bound the bytes.
        return QStringLiteral("link -> ") + QFile::decodeName(QByteArray(target.data(), length));
    }
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("folder ") + mode;
    QFile file(path);
    // The type is tested first, since opening a FIFO could block.
    if (!S_ISREG(status.st_mode) || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error("neither a folder, a link nor a readable file: " + path.toStdString());
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(&file);
    return QStringLiteral("file ") + mode + QLatin1Char(' ') + QString::fromLatin1(digest.result().toHex());
}

} // namespace

QMap<QString, QString> treeSnapshot(const QString& folder, const QStringList& leftOut)
{
    QMap<QString, QString> snapshot;
    QDirIterator iterator(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (iterator.hasNext()) {
        const QString path = iterator.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // A plain text prefix: "log" also leaves out "logs/a".
        if (std::none_of(
                leftOut.begin(), leftOut.end(), [&](const QString& start) { return relative.startsWith(start); }))
            snapshot.insert(relative, describe(path));
    }
    return snapshot;
}
