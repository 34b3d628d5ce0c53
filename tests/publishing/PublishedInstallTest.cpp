/*
 * Runs the whole way from publishing to installing. Three releases are published to a site, then
 * the installer's window is driven through its delegate: a location is typed, the button clicked,
 * and the event loop run until the delegate is no longer busy. The result is judged by the
 * window's text, the installed version and a comparison of the file trees.
 */
#include "install/BundleVersion.h"
#include "tests/publishing/PublishingSite.h"
#include "tests/publishing/TreeSnapshot.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TrustedKey.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The installer, built for a site on nginx into which releases were published with
// mirva-release, installs the newest release of its own channel, exactly as published.
TEST(PublishedInstall, InstallsTheNewestReleaseOfItsChannelAsPublished)
{
    PublishingSite site;
    const TrustedKey trusted(site.publicKeyPath());
    const QString machine = QString::fromStdString(machineChannel());
    const QString other = QString::fromStdString(otherChannel());

    // A bundle with more than the minimum: nested folders, an empty one, modes and links.
    const QString newest
        = site.bundle(BundleBuilder()
                          .shortVersion(QStringLiteral("1.1"))
                          .file(QStringLiteral("Contents/Resources/zh.lproj/说明.txt"), "你好\n")
                          .file(QStringLiteral("Contents/MacOS/helper"), "#!/bin/sh\n", true)
                          .file(QStringLiteral("Contents/Resources/Empty/.keep"), "")
                          .link(QStringLiteral("Contents/Resources/current"), QStringLiteral("zh.lproj")));
    // The machine's channel gets builds 100 and 110, so 1.1 must win. Build 120 is the highest but
    // goes only to the other channel: an installer that ignored channels would pick 1.2 and fail
    // the checks below.
    const struct {
        QString app;
        QString version;
        qint64 build;
        QStringList channels;
    } publishes[] = {
        { site.bundle(QStringLiteral("1.0")), QStringLiteral("1.0"), 100, { machine, other } },
        { newest, QStringLiteral("1.1"), 110, { machine } },
        { site.bundle(QStringLiteral("1.2")), QStringLiteral("1.2"), 120, { other } },
    };
    for (const auto& publish : publishes) {
        const PublishResult result = site.publish(publish.app, publish.version, publish.build, publish.channels);
        ASSERT_EQ(result.status, 0) << result.errors.toStdString();
    }

    // The variable is set before the delegate exists and unset once it is idle, so cache paths
    // taken from it during the installation lie in a temporary folder.
    QTemporaryDir caches;
    qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
    const QString destination = site.folder() + QStringLiteral("/Applications/mirva");
    InstallerDelegate delegate { testSettings(site.baseURL()) };
    delegate.applicationDidFinishLaunching();
    InstallerWindow* window = delegate.installerWindow();
    // The location must be filled in before the click that starts the installation.
    window->findChild<QLineEdit*>(QStringLiteral("location"))->setText(destination);
    window->findChild<QPushButton*>(QStringLiteral("button"))->click();
    ASSERT_TRUE(processEventsUntil([&delegate] { return !delegate.isBusy(); }));
    qunsetenv("XDG_CACHE_HOME");

    EXPECT_EQ(
        window->findChild<QLabel*>(QStringLiteral("detail"))->text(), QStringLiteral("MIRVA 1.1 已安装到所选位置"));
    const QString installed = destination + QStringLiteral("/VelloaMIRVA.app");
    EXPECT_EQ(bundleShortVersion(installed), QStringLiteral("1.1"));
    // Contents/_CodeSignature is left out on the installed side only, so the bundle handed to
    // publishing must not hold one itself.
    EXPECT_EQ(treeSnapshot(installed, { QStringLiteral("Contents/_CodeSignature") }), treeSnapshot(newest));
}

} // namespace
