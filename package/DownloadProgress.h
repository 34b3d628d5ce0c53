#pragma once

#include <QString>

// What the download's progress poll shows for `size` bytes on disk out of `total`.
struct DownloadProgress {
    double bar; // size ÷ total × 100, held at 99 so that only the finished download shows 100
    QString text; // "%.1f / %.1f MB" in mebibytes
};

DownloadProgress downloadProgress(double size, double total);
