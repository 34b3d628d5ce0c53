#include "ui/Entry.h"

#include "platform/RuntimeFolder.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "ui/InstallerDelegate.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace {

// The guard that keeps a second installer of this user from running, its files named after the
// installer in the user's runtime folder. Without a runtime folder the installer runs unguarded.
std::unique_ptr<SingleInstance> guardSingleInstance(InstallerDelegate* delegate)
{
    const QString folder = userRuntimeFolder();
    if (folder.isEmpty())
        return nullptr;
    return std::make_unique<SingleInstance>(
        folder, delegate->settingsInUse().installerBundleIdentifier, [delegate] { delegate->bringToFront(); });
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
    return QApplication::exec();
}
