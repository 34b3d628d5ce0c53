#pragma once

#include <QImage>
#include <QWidget>

// The 88 × 88 logo area: the picture scaled proportionally to fit, with rounded corners. Without
// a picture it stays an empty area of the same size.
class LogoView : public QWidget {
    Q_OBJECT
public:
    explicit LogoView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& pictureForRatio(qreal ratio);

    QImage picture;
    QImage scaled; // `picture` scaled once to the device pixels of the last paint
};
