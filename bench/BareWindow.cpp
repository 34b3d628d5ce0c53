// The yardstick for the installer's start-up: the least a Qt Widgets program does to put a
// window of the installer's size and title on the screen.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("MIRVA 安装程序"));
    window.setFixedSize(720, 440);
    window.show();
    return QApplication::exec();
}
