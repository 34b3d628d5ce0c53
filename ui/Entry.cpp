#include "ui/Entry.h"

#include "platform/CachesFolder.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "ui/InstallerDelegate.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// The guard that keeps a second installer of this user from running, in the cache folder that
// the attempts use. Without a cache folder there is nothing two installers could share.
std::unique_ptr<SingleInstance> guardSingleInstance(InstallerDelegate* delegate)
{
    try {
        const QString folder = installerCachesFolder(delegate->settingsInUse().installerBundleIdentifier);
        return std::make_unique<SingleInstance>(folder, [delegate] { delegate->bringToFront(); });
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

int runInstaller(InstallerDelegate* delegate)
{
    const std::unique_ptr<SingleInstance> instance = guardSingleInstance(delegate);
    if (instance && instance->anotherRuns())
        return 0;
    const TerminationSignals termination([delegate] { delegate->quitAttempt(); });
    // exit() rather than quit(): quit() would ask the window to close, and its close confirmation
    // would ask the user again.
    QObject::connect(delegate, &InstallerDelegate::quitRequested, delegate, [] { QCoreApplication::exit(0); });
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
