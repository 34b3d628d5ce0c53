// The logo on a screen with two device pixels to the point: this test runs with
// QT_SCALE_FACTOR=2, as the installer runs on such a screen.

#include "platform/Resources.h"
#include "tests/support/QtPrinters.h"
#include "ui/LogoView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The largest difference of one colour channel between the two pictures, outside the corners
// that the rounded clip cuts off (radius 18 points).
int largestDifferenceOutsideCorners(const QImage& a, const QImage& b, int corner)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inCornerColumn = x < corner || x >= a.width() - corner;
            const bool inCornerRow = y < corner || y >= a.height() - corner;
            if (inCornerColumn && inCornerRow)
                continue;
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int difference : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q) })
                largest = std::max(largest, std::abs(difference));
        }
    }
    return largest;
}

// `picture` at `size` device pixels over the window's white background.
QImage overWhite(const QImage& picture, QSize size)
{
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, picture);
    return result;
}

TEST(LogoAtRatioTwo, IsTheFullResolutionPictureScaledOnce)
{
    const QImage source(resourcePath(QStringLiteral("logo"), QStringLiteral("png")));
    ASSERT_FALSE(source.isNull());
    LogoView logo;
    logo.setImage(source);
    ASSERT_EQ(logo.devicePixelRatioF(), 2.0) << "the test must run with QT_SCALE_FACTOR=2";

    const QSize devicePixels = logo.size() * 2;
    QImage shown(devicePixels, QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(2);
    shown.fill(Qt::white);
    logo.render(&shown);

    const QImage expected
        = overWhite(source.scaled(devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation), devicePixels);
    // Equal up to the rounding of drawing, where a picture enlarged from 88 × 88 differs by far more
    // on every edge of the letter.
    EXPECT_LE(largestDifferenceOutsideCorners(shown, expected, 2 * 18), 4);
    const QImage enlarged = overWhite(source.scaled(logo.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                          .scaled(devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation),
        devicePixels);
    EXPECT_GT(largestDifferenceOutsideCorners(enlarged, expected, 2 * 18), 32);
}

} // namespace
