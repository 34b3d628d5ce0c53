// The installer's entry point against a release service on loopback that refuses the first query
// (HTTP 503), so that the first attempt fails; once a line arrives on standard input it offers a
// signed release, which the next attempt installs into DESTINATION, the text that the location
// field holds from the start as if the user had typed it. screen-reader-test runs it for a screen
// reader to present.
//
// Usage: screen-reader-helper DESTINATION

#include "tests/support/SignedRelease.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "ui/Entry.h"
#include "ui/InstallerDelegate.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>

#include <unistd.h>

#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    loadChineseQtTranslations();

    TestReleaseService service;
    service.respond(TestReleaseService::releasesPath, TestReleaseService::body({}, 503));
    const SignedRelease release(QStringLiteral("9.9.9"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        release.serve(service);
    });

    const auto delegate = std::make_unique<InstallerDelegate>(testSettings(service.baseURL()));
    // The controls exist from the controller's construction on, before the window does.
    for (QWidget* control : QApplication::allWidgets())
        if (auto* field = qobject_cast<QLineEdit*>(control); field && field->objectName() == QLatin1String("location"))
            field->setText(QString::fromLocal8Bit(argv[1]));
    return runInstaller(delegate.get());
}
