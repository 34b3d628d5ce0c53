#include "package/DownloadProgress.h"

#include <algorithm>

DownloadProgress downloadProgress(double size, double total)
{
    constexpr double mebibyte = 1048576;
    return DownloadProgress { std::min(size / total * 100, 99.0),
        QString::asprintf("%.1f / %.1f MB", size / mebibyte, total / mebibyte) };
}
