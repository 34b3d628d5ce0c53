/*
 * Checks how byte counts become a percentage for the bar and a text in units of 1,048,576 bytes.
 */
#include "package/DownloadProgress.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct ProgressCase {
    double size;
    double total;
    double bar;
    const char* text;
};

class DownloadProgressFigures : public testing::TestWithParam<ProgressCase> { };

TEST_P(DownloadProgressFigures, ShowTheShareOnDiskInMebibytes)
{
    const ProgressCase& figures = GetParam();
    const DownloadProgress shown = downloadProgress(figures.size, figures.total);
    // Compared with a tolerance of a few rounding steps, since shares such as 100/3 have no exact
    // double.
    EXPECT_DOUBLE_EQ(shown.bar, figures.bar);
    EXPECT_EQ(shown.text, QString::fromLatin1(figures.text));
}

// In the third case 41943040 / 1048576 is 40 and 50331648 / 1048576 is 48, so the bar stands at
// about 83.3.
INSTANTIATE_TEST_SUITE_P(Figures, DownloadProgressFigures,
    testing::Values(ProgressCase { 0, 104857600, 0, "0.0 / 100.0 MB" },
        ProgressCase { 52428800, 104857600, 50, "50.0 / 100.0 MB" },
        ProgressCase { 41943040, 50331648, 41943040.0 / 50331648 * 100, "40.0 / 48.0 MB" },
        // Complete, or more than expected: the bar holds at 99 until the archive is in place.
        ProgressCase { 104857600, 104857600, 99, "100.0 / 100.0 MB" },
        ProgressCase { 209715200, 104857600, 99, "200.0 / 100.0 MB" },
        // One decimal, rounded: 1,000,000 bytes are 0.95 MiB.
        ProgressCase { 1000000, 3000000, 100.0 / 3, "1.0 / 2.9 MB" }));

} // namespace
