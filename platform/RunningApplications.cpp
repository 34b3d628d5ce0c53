#include "platform/RunningApplications.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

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

// The absolute paths among the arguments that process `pid` was started with, as far as the
// first `commandLineLimit` bytes of its command line hold them. A program run by an interpreter
// (a script whose "#!" names /bin/sh) shows the interpreter as its executable and its own path
// among these.
std::vector<QString> absoluteArgumentsOf(const QString& pid)
{
    constexpr qint64 commandLineLimit = 4096;
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray commandLine = file.read(commandLineLimit);
    QList<QByteArray> arguments = commandLine.split('\0');
    // The last piece follows the last terminator: empty, or cut off by the limit.
    arguments.removeLast();
    std::vector<QString> paths;
    for (const QByteArray& argument : arguments) {
        if (argument.startsWith('/'))
            paths.push_back(QDir::cleanPath(QFile::decodeName(argument)));
    }
    return paths;
}

// Whether process `pid`, whose executable is `executable`, runs a program inside a bundle with
// `bundleIdentifier`: its executable, or a file named on its command line.
bool runsFromBundle(
    const QString& pid, const QString& executable, const QString& bundleIdentifier, QHash<QString, bool>& known)
{
    if (liesInBundle(executable, bundleIdentifier, known))
        return true;
    const std::vector<QString> paths = absoluteArgumentsOf(pid);
    return std::any_of(
        paths.begin(), paths.end(), [&](const QString& path) { return liesInBundle(path, bundleIdentifier, known); });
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
            count += runsFromBundle(entry, *executable, bundleIdentifier, known) ? 1 : 0;
    }
    return count;
}
