/*
 * Checks that readPngFile() returns the same pixels as Qt's reader for a good picture and a null
 * image for one that is missing, damaged or too large. The inputs are the logo resource, pictures
 * encoded in memory and plain bytes, the made-up ones written to temporary files because the
 * reader takes a path.
 */
#include "ui/PngFile.h"
#include "platform/Resources.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

QString logoPath() { return resourcePath(QStringLiteral("logo"), QStringLiteral("png")); }

// The same pixels as Qt's own PNG reader gives, transparency included.
TEST(PngFile, ReadsTheLogoAsQtDoes)
{
    const QImage read = readPngFile(logoPath());
    const QImage expected = QImage(logoPath()).convertToFormat(QImage::Format_RGBA8888);
    // Two null images would have equal sizes and compare equal, so a failed load must stop the
    // test here.
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read.convertToFormat(QImage::Format_RGBA8888) == expected);
    // Asked of the image as read, since the RGBA8888 conversion would give any picture an alpha
    // channel.
    EXPECT_TRUE(read.hasAlphaChannel());
}

QByteArray logoBytes()
{
    QFile file(logoPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray pngOfSize(int width, int height)
{
    QByteArray bytes;
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QBuffer buffer(&bytes);
    EXPECT_TRUE(picture.save(&buffer, "PNG"));
    return bytes;
}

TEST(PngFile, ReadsTheLargestPictureItAccepts)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The limit is on each side, not on the area: 4096 × 2 has 8192 pixels and is read, while 4097
    // × 1 with fewer is refused below.
    file.write(pngOfSize(4096, 2));
    file.close();
    EXPECT_EQ(readPngFile(path).size(), QSize(4096, 2));
}

// Anything but a whole PNG of a sensible size is no picture; the logo area then stays empty.
TEST(PngFile, AnythingButAWholePictureGivesNoImage)
{
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file at all
    } cases[] = {
        { "missing", std::nullopt },
        { "empty", QByteArray() },
        { "not a PNG", QByteArrayLiteral("GIF89a, or any other text") },
        { "cut short", logoBytes().left(logoBytes().size() / 2) },
        { "one byte of the pixels changed", QByteArray(logoBytes()).replace(200, 1, "\x5a") },
        { "too wide", pngOfSize(4097, 1) },
        { "too tall", pngOfSize(1, 4097) },
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("logo.png"));
        if (damaged.content) {
            // Closed at the end of this block, which flushes the content before the reader opens
            // the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*damaged.content);
        }
        EXPECT_TRUE(readPngFile(path).isNull());
    }
}

} // namespace
