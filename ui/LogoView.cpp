#include "ui/LogoView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int side = 88;
constexpr qreal cornerRadius = 18;
} // namespace

LogoView::LogoView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
}

void LogoView::setImage(const QImage& image)
{
    picture = image;
    scaled = QImage();
    update();
}

void LogoView::paintEvent(QPaintEvent*)
{
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(rect(), cornerRadius, cornerRadius);
    painter.setClipPath(corners);
    const QImage& shown = pictureForRatio(devicePixelRatioF());
    const QSizeF logical = shown.deviceIndependentSize();
    painter.drawImage(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), shown);
}

// The picture scaled from its full resolution straight to the device pixels of the area, so that a
// screen with two device pixels to the point shows it sharp rather than enlarged from 88 × 88.
const QImage& LogoView::pictureForRatio(qreal ratio)
{
    if (scaled.isNull() || scaled.devicePixelRatio() != ratio) {
        scaled = picture.scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
    }
    return scaled;
}
