#include "install/BundleVersion.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// The processes that this test process started and has not reaped, by id.
QStringList childProcesses()
{
    QStringList children;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold spaces and parentheses, so the fields
        // count from the last ')'.
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields[1] == self)
            children.append(pid);
    }
    return children;
}

// A controller that goes in the middle of an attempt, as the installer's does when it quits during
// one: its destruction ends the attempt and waits for the worker, whatever the worker is doing.
class ControllerLifetime : public testing::Test {
protected:
    ControllerLifetime()
    {
        qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
        delegate->applicationDidFinishLaunching();
        delegate->installerWindow()->findChild<QLineEdit*>(QStringLiteral("location"))->setText(destination);
    }

    ~ControllerLifetime() override
    {
        service.openGate();
        qunsetenv("XDG_CACHE_HOME");
    }

    void click() { delegate->installerWindow()->findChild<QPushButton*>(QStringLiteral("button"))->click(); }

    QString cached(const std::string& name) const
    {
        return caches.filePath(QStringLiteral("com.velloa.MIRVAInstaller/") + QString::fromStdString(name));
    }

    TestReleaseService service;
    SignedRelease release { QStringLiteral("9.9.9") };
    QTemporaryDir caches;
    QTemporaryDir work;
    const QString destination = work.filePath(QStringLiteral("Applications/mirva"));
    const QString target = destination + QStringLiteral("/VelloaMIRVA.app");
    std::unique_ptr<InstallerDelegate> delegate = std::make_unique<InstallerDelegate>(testSettings(service.baseURL()));
};

TEST_F(ControllerLifetime, GoingWhileTheReleaseIsLookedUpStopsCurl)
{
    service.respond(TestReleaseService::releasesPath, TestReleaseService::stalled());
    click();
    ASSERT_TRUE(processEventsUntil([this] { return !service.requests().empty(); }));
    delegate.reset();
    EXPECT_EQ(childProcesses(), QStringList());
}

// The archive is held back halfway, so that curl is still waiting for it.
TEST_F(ControllerLifetime, GoingDuringTheDownloadStopsCurlAndKeepsThePartialFile)
{
    release.serve(service, { .holdAfter = size_t(release.archiveContent().size() / 2) });
    click();
    const QString partial = cached(release.digest() + ".zip.partial");
    ASSERT_TRUE(processEventsUntil([&partial] { return QFileInfo::exists(partial); }));
    delegate.reset();
    EXPECT_EQ(childProcesses(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(partial)) << "kept for the next start";
}

// The main thread runs no event loop once the download has begun, so that the worker is left
// waiting for it to stop the progress poll when the controller goes.
TEST_F(ControllerLifetime, GoingWhileTheWorkerWaitsForTheMainThreadEndsTheAttempt)
{
    release.serve(service);
    click();
    const QString archive = cached(release.digest() + ".zip");
    for (int waited = 0; !QFileInfo::exists(archive) && waited < 2000; ++waited)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(archive));
    delegate.reset();
    EXPECT_TRUE(QFileInfo::exists(archive)) << "kept for the next start";
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The installation must never be interrupted: the controller waits for it to end.
TEST_F(ControllerLifetime, GoingDuringTheInstallationLetsItFinish)
{
    release.serve(service);
    click();
    ASSERT_TRUE(processEventsUntil([this] { return delegate->isInstalling(); }));
    delegate.reset();
    EXPECT_EQ(bundleShortVersion(target), QStringLiteral("9.9.9"));
    EXPECT_EQ(childProcesses(), QStringList());
}

} // namespace
