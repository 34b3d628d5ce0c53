#include "ui/PngFile.h"

#include <QFile>

#include <png.h>

namespace {

// Far beyond the logo; a larger picture would only cost memory.
constexpr png_uint_32 largestSide = 4096;

} // namespace

QImage readPngFile(const QString& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, QFile::encodeName(path).constData()))
        return {};
    if (png.width > largestSide || png.height > largestSide) {
        png_image_free(&png);
        return {};
    }
    // Byte order R, G, B, A whatever the processor's: the one that both libraries name alike.
    png.format = PNG_FORMAT_RGBA;
    QImage picture(int(png.width), int(png.height), QImage::Format_RGBA8888);
    if (picture.isNull()) {
        png_image_free(&png);
        return {};
    }
    // Frees what the read holds, whether it succeeds or not.
    if (!png_image_finish_read(&png, nullptr, picture.bits(), png_int_32(picture.bytesPerLine()), nullptr))
        return {};
    return picture;
}
