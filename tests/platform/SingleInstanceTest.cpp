#include "platform/SingleInstance.h"
#include "tests/support/EventLoop.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, ALaterLaunchKnocksAndTheRunningOneHearsIt)
{
    QTemporaryDir folder;
    int knocks = 0;
    SingleInstance first(folder.path(), [&knocks] { ++knocks; });
    EXPECT_FALSE(first.anotherRuns());

    {
        const SingleInstance second(folder.path(), [] { ADD_FAILURE() << "only the running one is knocked on"; });
        EXPECT_TRUE(second.anotherRuns());
    }
    EXPECT_TRUE(processEventsUntil([&knocks] { return knocks == 1; }, 5000));
}

// The lock goes with its holder, however that ended; a socket it left behind is replaced.
TEST(SingleInstance, TheNextLaunchRunsOnceTheRunningOneHasEnded)
{
    QTemporaryDir folder;
    {
        const SingleInstance ended(folder.path(), [] {});
        ASSERT_FALSE(ended.anotherRuns());
    }
    ASSERT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("installer.socket"))));
    int knocks = 0;
    SingleInstance next(folder.path(), [&knocks] { ++knocks; });
    EXPECT_FALSE(next.anotherRuns());
    const SingleInstance later(folder.path(), [] {});
    EXPECT_TRUE(later.anotherRuns());
    EXPECT_TRUE(processEventsUntil([&knocks] { return knocks == 1; }, 5000));
}

} // namespace
