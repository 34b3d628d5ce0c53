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
    const QImage scaled = picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPoint origin((width() - scaled.width()) / 2, (height() - scaled.height()) / 2);
    painter.drawImage(origin, scaled);
}
