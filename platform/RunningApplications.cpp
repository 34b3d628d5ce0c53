#include "platform/RunningApplications.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// `path` with every link resolved and every "." and ".." taken, or nothing when it names nothing
// (a deleted executable's link names "… (deleted)", which does not exist).
std::optional<QString> resolved(const QByteArray& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return QFile::decodeName(real.get());
}

QByteArray procEntry(const QString& pid, const char* name)
{
    return QFile::encodeName(QStringLiteral("/proc/") + pid) + '/' + name;
}

// The file that process `pid` runs as its executable.
std::optional<QString> executableOf(const QString& pid) { return resolved(procEntry(pid, "exe")); }

// The script that process `pid` runs when its executable is an interpreter: the first argument
// after the program's name that names a regular file, a relative one taken from the process's own
// working folder. Only the first `commandLineLimit` bytes of the command line are read.
std::optional<QString> scriptOf(const QString& pid)
{
    constexpr qint64 commandLineLimit = 4096;
    QFile file(QString::fromLatin1(procEntry(pid, "cmdline")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> arguments = file.read(commandLineLimit).split('\0');
    // The last piece follows the last terminator: empty, or cut off by the limit.
    arguments.removeLast();
    const QByteArray workingFolder = procEntry(pid, "cwd") + '/';
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QByteArray& argument = arguments[index];
        if (argument.isEmpty())
            continue;
        const QByteArray path = argument.startsWith('/') ? argument : workingFolder + argument;
        struct stat file { };
        if (::stat(path.constData(), &file) == 0 && S_ISREG(file.st_mode))
            return resolved(path);
    }
    return std::nullopt;
}

// Whether `file` (a resolved path) lies in the Contents/MacOS folder of a bundle with
// `bundleIdentifier`. Answers per bundle are kept in `known`, since many processes share them.
bool runsInBundle(const QString& file, const QString& bundleIdentifier, QHash<QString, bool>& known)
{
    for (QString folder = QFileInfo(file).path(); folder != QLatin1String("/"); folder = QFileInfo(folder).path()) {
        const QString contents = QFileInfo(folder).path();
        if (QFileInfo(folder).fileName() != QLatin1String("MacOS")
            || QFileInfo(contents).fileName() != QLatin1String("Contents"))
            continue;
        const QString bundle = QFileInfo(contents).path();
        auto answer = known.find(bundle);
        if (answer == known.end()) {
            const std::optional<Bundle> opened = Bundle::open(bundle);
            answer = known.insert(bundle, opened && opened->bundleIdentifier() == bundleIdentifier);
        }
        if (*answer)
            return true;
    }
    return false;
}

// Whether process `pid` runs a copy of the application: its executable, or else the script that
// its interpreter runs, is a program of a bundle with `bundleIdentifier`.
bool runsCopy(const QString& pid, const QString& bundleIdentifier, QHash<QString, bool>& known)
{
    const std::optional<QString> executable = executableOf(pid);
    if (!executable)
        return false;
    if (runsInBundle(*executable, bundleIdentifier, known))
        return true;
    const std::optional<QString> script = scriptOf(pid);
    return script && runsInBundle(*script, bundleIdentifier, known);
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
        if (isProcess && runsCopy(entry, bundleIdentifier, known))
            ++count;
    }
    return count;
}
