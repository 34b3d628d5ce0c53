// Runs one attempt in the offscreen window, as whichever user it is started as, and prints what
// the attempt reported and what the window allows afterwards, one line each:
//
//   attempt-helper BASE_URL DESTINATION TOOLS_FOLDER OSASCRIPT
//
// The attempt's reports go through a recording display in front of the real controller, so that
// every text is seen, also those that the next one replaces at once.

#include "base/Runner.h"
#include "installer/Worker.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

Settings helperSettings(char** argv)
{
    Settings settings = testSettings(QString::fromLocal8Bit(argv[1]));
    const QString tools = QString::fromLocal8Bit(argv[3]);
    settings.dittoPath = tools + QStringLiteral("/ditto");
    settings.codesignPath = tools + QStringLiteral("/codesign");
    settings.spctlPath = tools + QStringLiteral("/spctl");
    settings.osascriptPath = QString::fromLocal8Bit(argv[4]);
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 64;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallerDelegate delegate(helperSettings(argv));
    delegate.applicationDidFinishLaunching();
    RecordingDisplay display(delegate);
    // No alert is expected. One that opens anyway (a copy of the application started by another
    // program) is dismissed, so that the attempt ends and its reports show why.
    QTimer alertCloser;
    QObject::connect(&alertCloser, &QTimer::timeout, [] {
        if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            alert->reject();
    });
    alertCloser.start(50);
    Runner runner;
    Settings settings = helperSettings(argv);
    std::thread worker([&] { Worker(settings, runner, display).installLatest(QString::fromLocal8Bit(argv[2])); });
    processEventsUntil([&display] { return display.reports().contains(QStringLiteral("finish")); }, 60000);
    worker.join();
    processEventsFor(100); // the final block

    for (const QString& report : display.reports())
        std::printf("%s\n", report.toUtf8().constData());
    std::printf("installing %d\n", int(delegate.isInstalling()));
    std::printf("closes %d\n", int(delegate.windowShouldClose()));
    return 0;
}
