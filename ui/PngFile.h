#pragma once

#include <QImage>
#include <QString>

// Main thread. The picture in the PNG file at `path`, or a null image when the file is missing,
// no PNG, damaged or larger than 4096 pixels on a side. Read with libpng alone: Qt's image reader
// first scans the metadata of every image-format plugin, before the window's first frame.
QImage readPngFile(const QString& path);
