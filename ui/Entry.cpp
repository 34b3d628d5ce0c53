#include "ui/Entry.h"

#include "ui/InstallerDelegate.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int runInstaller(InstallerDelegate* delegate)
{
    QTimer::singleShot(0, delegate, &InstallerDelegate::applicationDidFinishLaunching);
    const int status = QApplication::exec();
    if (delegate->isBusy()) {
        // The running tool has already been told to stop; the partial download stays for the
        // next start.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
