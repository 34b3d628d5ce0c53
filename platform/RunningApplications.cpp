#include "platform/RunningApplications.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

#include <climits>
#include <optional>

namespace {

// The executable of process `pid`, or nothing when it cannot be read or has been deleted.
std::optional<QString> executableOf(const QString& pid)
{
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    char target[PATH_MAX];
    const ssize_t length = readlink(link.constData(), target, sizeof target);
    if (length <= 0 || std::size_t(length) == sizeof target)
        return std::nullopt;
    const QString path = QFile::decodeName(QByteArray(target, int(length)));
    if (path.endsWith(QStringLiteral(" (deleted)")))
        return std::nullopt;
    return path;
}

// Whether any folder above `executable` is a bundle with `bundleIdentifier`. Answers per folder
// are kept in `known`, since many processes share their folders.
bool liesInBundle(const QString& executable, const QString& bundleIdentifier, QHash<QString, bool>& known)
{
    for (QString folder = QFileInfo(executable).path(); folder != QLatin1String("/");
         folder = QFileInfo(folder).path()) {
        auto answer = known.find(folder);
        if (answer == known.end()) {
            const std::optional<Bundle> bundle = QFileInfo::exists(folder + QStringLiteral("/Contents/Info.plist"))
                ? Bundle::open(folder)
                : std::nullopt;
            answer = known.insert(folder, bundle && bundle->bundleIdentifier() == bundleIdentifier);
        }
        if (*answer)
            return true;
    }
    return false;
}

} // namespace

int runningApplicationCount(const QString& bundleIdentifier)
{
    QHash<QString, bool> known;
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        entry.toUInt(&isProcess);
        if (!isProcess)
            continue;
        if (const std::optional<QString> executable = executableOf(entry))
            count += liesInBundle(*executable, bundleIdentifier, known) ? 1 : 0;
    }
    return count;
}
