#include "ui/InstallerDelegate.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's own dialog buttons read in Chinese, like every other text of the installer.
void loadChineseTranslations(QApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    loadChineseTranslations(application);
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
