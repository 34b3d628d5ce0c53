// The installer's entry point with a scripted user, for the quitting test: it clicks "立即安装",
// waits until the release lookup's tool runs, closes the window and answers "退出".
//
// Usage: quit-during-attempt-helper CURL STARTED-MARKER

#include "tests/support/AlertAnswers.h"
#include "tests/support/TestSettings.h"
#include "ui/Entry.h"
#include "ui/InstallerDelegate.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace {

// Plays the user once the window is up, polling so that it never races the window's construction.
void scriptUser(InstallerDelegate& delegate, const QString& marker, SeenAlert& seen)
{
    auto* timer = new QTimer(&delegate);
    QObject::connect(timer, &QTimer::timeout, &delegate, [&delegate, marker, &seen, timer] {
        if (!delegate.installerWindow())
            return;
        if (!delegate.isBusy()) {
            delegate.start();
            return;
        }
        if (!QFile::exists(marker))
            return;
        timer->stop();
        answerNextAlert(QStringLiteral("退出"), seen);
        delegate.closeWindow();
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
    auto* delegate
        = new InstallerDelegate(testSettings(QStringLiteral("https://127.0.0.1:9"), QString::fromLocal8Bit(argv[1])));
    SeenAlert seen;
    scriptUser(*delegate, QString::fromLocal8Bit(argv[2]), seen);
    runInstaller(delegate);
    return 3; // the process should have ended inside runInstaller, during the attempt
}
