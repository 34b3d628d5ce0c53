#include "ui/InstallerDelegate.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    loadChineseQtTranslations();
    auto* delegate = new InstallerDelegate;
    QTimer::singleShot(0, delegate, &InstallerDelegate::applicationDidFinishLaunching);
    const int status = application.exec();
    if (delegate->isBusy()) {
        // The user quit during an attempt and its tool has been told to stop. The worker may still
        // be running, so the process ends here without running any destructor under it.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    delete delegate;
    return status;
}
