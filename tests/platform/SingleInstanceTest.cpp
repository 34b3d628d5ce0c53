#include "platform/SingleInstance.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString name = QStringLiteral("com.example.Installer");

TEST(SingleInstance, ALaterLaunchKnocksAndTheRunningOneHearsIt)
{
    QTemporaryDir folder;
    int knocks = 0;
    SingleInstance first(folder.path(), name, [&knocks] { ++knocks; });
    EXPECT_FALSE(first.anotherRuns());

    {
        const SingleInstance second(folder.path(), name, [] { ADD_FAILURE() << "only the running one is knocked on"; });
        EXPECT_TRUE(second.anotherRuns());
    }
    EXPECT_TRUE(processEventsUntil([&knocks] { return knocks == 1; }, 5000));
}

// A killed installer leaves its lock and its socket behind; the lock names a process that no
// longer runs, so both are replaced.
void killedHolder(const QString& folder)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const SingleInstance killed(folder, name, [] {});
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".lock")));
    ASSERT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".socket")));
}

// One that ends takes its socket with it and leaves the lock file, which is never removed: a
// later installer that locked a removed file would run beside one that locked the new one.
void endedHolder(const QString& folder)
{
    {
        const SingleInstance ended(folder, name, [] {});
        ASSERT_FALSE(ended.anotherRuns());
    }
    ASSERT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        QStringList { name + QStringLiteral(".lock") });
}

// The lock goes with its holder, however that ended.
TEST(SingleInstance, TheNextLaunchRunsOnceTheRunningOneHasEnded)
{
    for (const auto& endHolder : { killedHolder, endedHolder }) {
        QTemporaryDir folder;
        endHolder(folder.path());
        int knocks = 0;
        SingleInstance next(folder.path(), name, [&knocks] { ++knocks; });
        EXPECT_FALSE(next.anotherRuns());
        const SingleInstance later(folder.path(), name, [] {});
        EXPECT_TRUE(later.anotherRuns());
        EXPECT_TRUE(processEventsUntil([&knocks] { return knocks == 1; }, 5000));
    }
}

// Something in the lock file's place that cannot be locked is no running installer: ending here
// would keep the installer from ever starting.
TEST(SingleInstance, ALockThatCannotBeTakenLetsTheInstallerRunUnguarded)
{
    const struct {
        const char* name;
        void (*occupy)(const QString& lockPath);
    } cases[] = {
        { "folder", [](const QString& lockPath) { ASSERT_TRUE(QDir().mkdir(lockPath)); } },
        { "link",
            [](const QString& lockPath) { ASSERT_TRUE(QFile::link(lockPath + QStringLiteral(".target"), lockPath)); } },
    };
    for (const auto& occupied : cases) {
        SCOPED_TRACE(occupied.name);
        QTemporaryDir folder;
        occupied.occupy(folder.filePath(name + QStringLiteral(".lock")));
        const QDeadlineTimer quick(1000);
        const SingleInstance first(folder.path(), name, [] {});
        const SingleInstance second(folder.path(), name, [] {});
        EXPECT_FALSE(first.anotherRuns());
        EXPECT_FALSE(second.anotherRuns());
        EXPECT_FALSE(quick.hasExpired()) << "it knocked";
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(name + QStringLiteral(".lock.target"))));
    }
}

} // namespace
