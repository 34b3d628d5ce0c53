#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

// Archives of a given size and the files the download leaves, for tests of the download.

// Bytes that differ from block to block, so that a misplaced range changes the digest.
inline std::string patterned(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t index = 0; index < size; ++index)
        bytes[index] = char(index * 13 + index / 4099);
    return bytes;
}

inline std::string sha256Hex(const std::string& content)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The content of the file at `path`, "(missing)" when it cannot be read.
inline std::string contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

// The size of the file at `path`, -1 when there is none.
inline qint64 sizeOrAbsent(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() ? file.size() : -1;
}
