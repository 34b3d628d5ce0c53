// The installer's entry point against a release service on loopback that holds its first answer
// until a line arrives on standard input and then refuses the query (HTTP 503): the attempt that
// the user starts is held in its first step for as long as the test reads the window, then fails.
// From then on the service offers a release whose archive stops half way, so that a retry is held
// in its download with the bar at 50. accessibility-bus-test runs it for the AT-SPI bus to read.
//
// Usage: accessibility-helper

#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TransferGate.h"
#include "ui/Entry.h"
#include "ui/InstallerDelegate.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    loadChineseQtTranslations();

    TestReleaseService service;
    const auto gate = std::make_shared<TransferGate>();
    service.respond(TestReleaseService::releasesPath, [gate](const httplib::Request&, httplib::Response& response) {
        gate->waitUntilOpen();
        response.status = 503;
    });
    const std::string archiveRoute = "/archives/VelloaMIRVA.zip";
    const std::string archive(size_t(1) << 20, 'm');
    service.respond(archiveRoute, service.archive(archive, { .holdAfter = archive.size() / 2 }));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        // Requests that come after the held one find the release.
        service.announceRelease("1.1.0", 110, archiveRoute, archive);
        gate->open();
    });

    const auto delegate = std::make_unique<InstallerDelegate>(testSettings(service.baseURL()));
    const int status = runInstaller(delegate.get());
    gate->open(); // a held answer must not keep the service from stopping
    return status;
}
