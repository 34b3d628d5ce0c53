// The installer's entry point with a scripted user who clicks "立即安装" as soon as the window is
// up; the process quits when that attempt has ended, unless it is killed or told to end first.
// Tests run it as a process of its own to see what ending the installer does to its tool.
//
// Usage: installer-process-helper RELEASE-SERVICE-BASE-URL CURL

#include "tests/support/TestSettings.h"
#include "ui/Entry.h"
#include "ui/InstallerDelegate.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace {

void scriptUser(InstallerDelegate& delegate)
{
    auto* timer = new QTimer(&delegate);
    QObject::connect(timer, &QTimer::timeout, &delegate, [&delegate, timer, started = false]() mutable {
        if (!delegate.installerWindow())
            return;
        if (!started) {
            delegate.start();
            started = true;
        } else if (!delegate.isBusy()) {
            timer->stop();
            QApplication::quit();
        }
    });
    timer->start(20);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    loadChineseQtTranslations();
    if (argc != 3)
        return 2;
    const auto delegate = std::make_unique<InstallerDelegate>(
        testSettings(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])));
    scriptUser(*delegate);
    return runInstaller(delegate.get());
}
