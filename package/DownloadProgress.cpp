/*
 * Turns two byte counts into bar and label: 50 of 200 MiB gives 25.
 */
#include "package/DownloadProgress.h"

#include "base/Mebibyte.h"

#include <algorithm>

DownloadProgress downloadProgress(double size, double total)
{
    return DownloadProgress { std::min(size / total * 100, 99.0),
        QString::asprintf("%.1f / %.1f MB", size / double(mebibyte), total / double(mebibyte)) };
}
