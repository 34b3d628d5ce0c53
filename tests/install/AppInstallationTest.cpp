#include "install/AppInstallation.h"
#include "base/InstallerError.h"
#include "base/Runner.h"
#include "install/BundleVersion.h"
#include "installer/Destination.h"
#include "release/DesktopRelease.h"
#include "tests/install/InstallScriptFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

namespace {

struct ReadBackCase {
    const char* name;
    const char* osascript; // empty: the build's own
    const char* installedBefore; // the version at the target before the attempt; empty: none
    std::optional<QString> error; // none: the installation is confirmed
    const char* installedAfter; // empty: nothing at the target
    bool destinationOwnedByAUser = false; // as root: a folder that another user can change
};

// The stage trusts only the version that it reads back from the target: an osascript that ends
// with status 0 proves nothing by itself. A script that refuses ends as osascript's failure.
class AppInstallationReadBack : public InstallScriptFixture, public testing::WithParamInterface<ReadBackCase> { };

TEST_P(AppInstallationReadBack, ConfirmsTheReleasesVersionAtTheTarget)
{
    const ReadBackCase& testCase = GetParam();
    if (*testCase.installedBefore) {
        const QString version = QString::fromLatin1(testCase.installedBefore);
        ASSERT_EQ(install(staged(version), version), 0);
    }
    if (testCase.destinationOwnedByAUser) {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to hand the destination to another user";
        constexpr uid_t nobody = 65534;
        ASSERT_EQ(chown(QFile::encodeName(destination()).constData(), nobody, nobody), 0);
    }
    Settings settings = testSettings(QString());
    if (*testCase.osascript)
        settings.osascriptPath = QString::fromLatin1(testCase.osascript);
    Runner runner;
    RecordingDisplay display;
    DesktopRelease release;
    release.versionName = QStringLiteral("2.0");
    QTemporaryDir cache;
    const StagedApp stagedApp { StagingFolder(cache.path()), staged(QStringLiteral("2.0")) };

    std::optional<QString> error;
    try {
        EXPECT_EQ(AppInstallation(settings, runner, display).installApp(release, stagedApp, destination()), target());
    } catch (const InstallerError& failure) {
        error = failure.message;
    }
    EXPECT_EQ(error, testCase.error);
    const std::optional<QString> expected
        = *testCase.installedAfter ? std::optional(QString::fromLatin1(testCase.installedAfter)) : std::nullopt;
    EXPECT_EQ(bundleShortVersion(target()), expected);
}

const QString unconfirmed = QStringLiteral("尚未确认目标版本，请重新检查");

INSTANTIATE_TEST_SUITE_P(Cases, AppInstallationReadBack,
    testing::Values(ReadBackCase { "Installed", "", "", std::nullopt, "2.0" },
        ReadBackCase { "ReplacedAnOlderVersion", "", "1.0", std::nullopt, "2.0" },
        ReadBackCase { "Status0WithoutInstalling", "/bin/true", "", unconfirmed, "" },
        ReadBackCase { "Status0LeavingAnotherVersion", "/bin/true", "1.0", unconfirmed, "1.0" },
        ReadBackCase { "ScriptAsRootRefusesAUsersFolder", "", "1.0",
            QStringLiteral("操作失败或被取消（osascript，退出码 1）"), "1.0", true }),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

// Whatever text names the root, the application goes to "/VelloaMIRVA.app": a path with "//"
// is refused by the installation script.
TEST(InstallTarget, IsTheStandardizedDestinationWithTheBundleNameAppended)
{
    const struct {
        const char* typed;
        const char* target;
    } cases[] = {
        { "/.", "/VelloaMIRVA.app" },
        { "/..", "/VelloaMIRVA.app" },
        { "//", "/VelloaMIRVA.app" },
        { "/../", "/VelloaMIRVA.app" },
        { "//Applications//mirva//", "/Applications/mirva/VelloaMIRVA.app" },
        { "/Applications/mirva/..", "/Applications/VelloaMIRVA.app" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.typed);
        const std::optional<QString> destination = destinationFromText(QString::fromLatin1(testCase.typed));
        ASSERT_TRUE(destination);
        EXPECT_EQ(installTarget(*destination), QString::fromLatin1(testCase.target));
    }
    EXPECT_EQ(installTarget(QStringLiteral("/")), QStringLiteral("/VelloaMIRVA.app"));
}

} // namespace
