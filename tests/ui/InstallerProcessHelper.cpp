// The installer's entry point with a scripted user who clicks "立即安装" as soon as the window is
// up. Tests run it as a process of its own to see how the installer ends: by itself, by "退出",
// by a signal or a kill.
//
// Usage: installer-process-helper USER BASE-URL CURL DITTO OSASCRIPT DESTINATION QUIT-MARKER ALERT-LOG
//
// USER is what the user does once the attempt runs (see InstallerRun::User): closes-after-attempt,
// only-clicks or quits-when-file-exists (QUIT-MARKER). An empty DITTO or OSASCRIPT is the build's,
// an empty DESTINATION the window's default; a non-empty ALERT-LOG gets the message text of
// every alert shown, one line each.

#include "tests/support/AlertAnswers.h"
#include "tests/support/TestSettings.h"
#include "ui/Entry.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace {

struct Script {
    QString user;
    QString destination;
    QString quitMarker;
};

Settings helperSettings(char** argv)
{
    Settings settings = testSettings(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (const QString ditto = QString::fromLocal8Bit(argv[4]); !ditto.isEmpty())
        settings.dittoPath = ditto;
    if (const QString osascript = QString::fromLocal8Bit(argv[5]); !osascript.isEmpty())
        settings.osascriptPath = osascript;
    return settings;
}

// Writes each alert's message text to the log as the alert appears, at once, since the process
// may end right after.
class AlertLog : public QObject {
public:
    explicit AlertLog(const QString& path)
        : file(path)
    {
        file.open(QIODevice::Append);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* alert = qobject_cast<QMessageBox*>(watched)) {
                file.write(alert->text().toUtf8() + '\n');
                file.flush();
            }
        return false;
    }

private:
    QFile file;
};

void playUser(InstallerDelegate& delegate, const Script& script, SeenAlert& seen)
{
    auto* timer = new QTimer(&delegate);
    QObject::connect(timer, &QTimer::timeout, &delegate, [&delegate, &script, &seen, timer, started = false]() mutable {
        if (!delegate.installerWindow())
            return;
        if (!started) {
            if (!script.destination.isEmpty())
                delegate.installerWindow()
                    ->findChild<QLineEdit*>(QStringLiteral("location"))
                    ->setText(script.destination);
            delegate.start();
            started = true;
        } else if (script.user == QLatin1String("closes-after-attempt") && !delegate.isBusy()) {
            timer->stop();
            delegate.closeWindow();
        } else if (script.user == QLatin1String("quits-when-file-exists") && QFile::exists(script.quitMarker)) {
            timer->stop();
            answerNextAlert(QStringLiteral("退出"), seen);
            delegate.closeWindow();
        }
    });
    timer->start(20);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    loadChineseQtTranslations();
    if (argc != 9)
        return 2;
    const auto delegate = std::make_unique<InstallerDelegate>(helperSettings(argv));
    std::unique_ptr<AlertLog> alerts;
    if (const QString log = QString::fromLocal8Bit(argv[8]); !log.isEmpty()) {
        alerts = std::make_unique<AlertLog>(log);
        application.installEventFilter(alerts.get());
    }
    const Script script { QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[6]),
        QString::fromLocal8Bit(argv[7]) };
    SeenAlert seen;
    playUser(*delegate, script, seen);
    return runInstaller(delegate.get());
}
