#include "platform/OpenApplication.h"

#include "platform/Bundle.h"
#include "tools/common/ChildProcess.h"

#include <QFile>

#include <optional>
#include <system_error>

namespace {

// The executable named by the bundle, which must be a plain file name inside Contents/MacOS.
std::optional<QString> bundleExecutable(const QString& bundlePath)
{
    const std::optional<Bundle> bundle = Bundle::open(bundlePath);
    if (!bundle)
        return std::nullopt;
    const std::optional<QString> name = bundle->infoString("CFBundleExecutable");
    if (!name || name->isEmpty() || name->contains(QLatin1Char('/')) || *name == QLatin1String(".")
        || *name == QLatin1String(".."))
        return std::nullopt;
    return bundlePath + QStringLiteral("/Contents/MacOS/") + *name;
}

// Standard streams on the null device and a session of its own: nothing ties it to the
// installer's terminal, descriptors or end.
const ChildSetup detached { .input = StandardStream::nullDevice,
    .output = StandardStream::nullDevice,
    .error = StandardStream::nullDevice,
    .ownSession = true };

} // namespace

bool openApplication(const QString& bundlePath)
{
    const std::optional<QString> executable = bundleExecutable(bundlePath);
    if (!executable)
        return false;
    try {
        ChildProcess::start({ QFile::encodeName(*executable).toStdString() }, detached).letGo();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
