#include "platform/OpenApplication.h"

#include "platform/Bundle.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <optional>

extern char** environ;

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

bool spawnDetached(const QByteArray& executable)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = { const_cast<char*>(executable.constData()), nullptr };
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace

bool openApplication(const QString& bundlePath)
{
    const std::optional<QString> executable = bundleExecutable(bundlePath);
    return executable && spawnDetached(QFile::encodeName(*executable));
}
