#pragma once

#include "tests/support/EventLoop.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A controller with its window built on the offscreen platform. Its cache folder cannot be
// created (a file stands in its way), so every attempt ends at its first step, through the
// failure end, unless a test points XDG_CACHE_HOME elsewhere before clicking.
class WindowFixture : public testing::Test {
protected:
    WindowFixture()
    {
        QFile blocker(home.filePath(QStringLiteral("cache")));
        blocker.open(QIODevice::WriteOnly);
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        delegate.applicationDidFinishLaunching();
    }

    ~WindowFixture() override
    {
        processEventsUntil([this] { return !delegate.isBusy(); });
    }

    template <typename T> T* control(const char* name) const
    {
        T* found = delegate.installerWindow()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTemporaryDir home;
    InstallerDelegate delegate { testSettings(QStringLiteral("https://127.0.0.1:9")) };
};
