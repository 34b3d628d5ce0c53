// The demo release of MIRVA: a bundle's executable that opens one window naming its release.
// Each demo release is this program built with its own version and build number.

#include "demo/app/DemoWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    DemoWindow window(QStringLiteral(MIRVA_DEMO_VERSION), QString::number(MIRVA_DEMO_BUILD));
    window.show();
    return QApplication::exec();
}
