/*
 * Builds a fixed-size white window that stacks an icon, the name, the version with its build
 * number and a note, centred between two equal stretches. The two helpers return labels without a
 * parent; adding them to the layout installed on the window makes the window their owner, so
 * nothing here deletes them.
 */
#include "demo/app/DemoWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QLabel* label(const QString& text, int pixelSize, const QString& name)
{
    auto* view = new QLabel(text);
    view->setObjectName(name);
    // A widget hands out its font by value, so the changed copy has to be set back to take effect.
    QFont font = view->font();
    font.setPixelSize(pixelSize);
    view->setFont(font);
    view->setAlignment(Qt::AlignCenter);
    return view;
}

// The icon goes through the bundle's symbolic link, so a bundle whose link was lost on the way
// shows no icon.
QLabel* icon()
{
    auto* view = new QLabel;
    view->setObjectName(QStringLiteral("icon"));
    view->setAlignment(Qt::AlignCenter);
    const QPixmap picture(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/AppIcon.png"));
    // A file that is missing or cannot be decoded gives a null pixmap; the label then stays empty
    // and the window still opens.
    if (!picture.isNull())
        view->setPixmap(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return view;
}

} // namespace

DemoWindow::DemoWindow(const QString& version, const QString& build)
{
    setObjectName(QStringLiteral("demoWindow"));
    setWindowTitle(QStringLiteral("Velloa MIRVA ") + version);
    setFixedSize(480, 320);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(icon());
    layout->addWidget(label(QStringLiteral("Velloa MIRVA"), 28, QStringLiteral("name")));
    layout->addWidget(
        label(QStringLiteral("版本 ") + version + QStringLiteral("（构建 ") + build + QStringLiteral("）"), 16,
            QStringLiteral("version")));
    layout->addWidget(label(QStringLiteral("演示版本，由 MIRVA 安装程序安装"), 13, QStringLiteral("note")));
    layout->addStretch(1);
}
