// The main yardstick for the installer's start-up: a window of the installer's size that shows
// the installer's texts in its fonts and controls, with no logic behind them. Whatever the
// installer spends beyond this window before its first frame is its own.

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QLabel* text(const QString& content, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(content);
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("MIRVA 安装程序"));
    window.setFixedSize(720, 440);

    auto* location = new QHBoxLayout;
    location->addWidget(new QLabel(QStringLiteral("安装位置")));
    location->addWidget(new QLineEdit(QStringLiteral("/Applications/mirva")));
    location->addWidget(new QPushButton(QStringLiteral("浏览…")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(new QPushButton(QStringLiteral("稍后")));
    buttons->addWidget(new QPushButton(QStringLiteral("立即安装")));

    auto* column = new QVBoxLayout(&window);
    column->addWidget(text(QStringLiteral("安装 MIRVA"), 30, QFont::DemiBold));
    column->addWidget(text(QStringLiteral("安装最新版本，即可开始"), 16));
    column->addLayout(location);
    column->addWidget(text(QStringLiteral("安装最新版本的Velloa MIRVA"), 14));
    column->addWidget(new QProgressBar);
    column->addWidget(text(QStringLiteral("① 检查版本     ② 下载与校验     ③ 安装应用     ④ 完成"), 13));
    column->addWidget(text(QStringLiteral("每次安装均从正式版本服务获取最新版"), 13));
    column->addLayout(buttons);
    window.show();
    return QApplication::exec();
}
