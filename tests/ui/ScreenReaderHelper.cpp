// The installer's entry point against a release service on loopback that refuses the first query
// (HTTP 503), so that the first attempt fails. Once a line arrives on standard input it offers a
// signed release whose archive stops half way until a second line arrives; the next attempt then
// installs it into DESTINATION, the text that the location field holds from the start as if the
// user had typed it. screen-reader-test runs it for a screen reader to present.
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
#include <string_view>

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
    int lines = 0;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const char byte : std::string_view(buffer, size_t(read))) {
            if (byte != '\n')
                continue;
            if (++lines == 1)
                release.serve(service, { .holdAfter = size_t(release.archiveContent().size() / 2) });
            else
                service.openGate();
        }
    });

    const auto delegate = std::make_unique<InstallerDelegate>(testSettings(service.baseURL()));
    // The controls exist from the controller's construction on, before the window does.
    for (QWidget* control : QApplication::allWidgets())
        if (auto* field = qobject_cast<QLineEdit*>(control); field && field->objectName() == QLatin1String("location"))
            field->setText(QString::fromLocal8Bit(argv[1]));
    return runInstaller(delegate.get());
}
