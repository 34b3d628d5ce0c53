/*
 * Checks what the installer window does when it is asked to close, and how its alerts look. An
 * idle window closes straight away, a busy one first offers to continue or quit, and during the
 * system installation it only explains why it stays. An alert blocks the call that opens it, so
 * the tests register the answer first, through answerNextAlert or confirmNextAlert, then trigger
 * the alert and read the collected SeenAlert once that call has returned.
 */
#include "tests/support/AlertAnswers.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeTool.h"
#include "tests/support/InstallerProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/TestReleaseService.h"
#include "tests/support/TestSettings.h"
#include "tests/support/WindowFixture.h"
#include "ui/Alert.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

namespace {

class CloseConfirmation : public WindowFixture {
protected:
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
};

TEST_F(CloseConfirmation, AlertWithoutButtonsOffersTheToolkitsSingleButtonInChinese)
{
    SeenAlert seen;
    answerNextAlert(QStringLiteral("确定"), seen);
    EXPECT_EQ(runAlert(nullptr, QStringLiteral("正在安装应用"), QStringLiteral("说明"), {}), alertFirstButtonReturn);
    EXPECT_EQ(seen.buttons, QStringList { QStringLiteral("确定") });
    EXPECT_EQ(seen.defaultButton, QStringLiteral("确定"));
}

TEST_F(CloseConfirmation, AlertShowsMarkupAsLiteralText)
{
    SeenAlert seen;
    answerNextAlert(QStringLiteral("确定"), seen);
    runAlert(nullptr, QStringLiteral("<b>粗</b>"), QStringLiteral("<img src=x width=60000>"), {});
    EXPECT_EQ(seen.message, QStringLiteral("<b>粗</b>"));
    EXPECT_EQ(seen.informative, QStringLiteral("<img src=x width=60000>"));
    // Qt's default text format guesses from the content and would render tags like these as rich
    // text. The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(seen.textFormats, (QStringList { QStringLiteral("plain"), QStringLiteral("plain") }));
}

TEST_F(CloseConfirmation, IdleWindowClosesAtOnceWithoutAnAlert)
{
    button("later")->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(delegate.installerWindow()->isVisible());
}

TEST_F(CloseConfirmation, BusyWindowAsksAndContinueKeepsItOpen)
{
    button("button")->click();
    // The click returns while the attempt is still running. Without a busy delegate there would be
    // no question to answer, so the test stops here.
    ASSERT_TRUE(delegate.isBusy());
    SeenAlert seen;
    answerNextAlert(QStringLiteral("继续安装"), seen);
    button("later")->click();

    EXPECT_EQ(seen.message, QStringLiteral("安装尚未完成"));
    EXPECT_EQ(seen.informative,
        QStringLiteral("退出将停止当前操作。下次启动可继续下载。系统安装已经开始时，请等待系统安装完成。"));
    EXPECT_EQ(seen.buttons, (QStringList { QStringLiteral("继续安装"), QStringLiteral("退出") }));
    // Return must never throw a running download away.
    EXPECT_EQ(seen.defaultButton, QStringLiteral("继续安装"));
    EXPECT_EQ(seen.textFormats, (QStringList { QStringLiteral("plain"), QStringLiteral("plain") }));
    EXPECT_TRUE(delegate.installerWindow()->isVisible());
}

TEST_F(CloseConfirmation, BusyWindowClosesWhenTheUserQuits)
{
    button("button")->click();
    ASSERT_TRUE(delegate.isBusy());
    SeenAlert seen;
    answerNextAlert(QStringLiteral("退出"), seen);
    delegate.installerWindow()->close();

    EXPECT_EQ(seen.message, QStringLiteral("安装尚未完成"));
    EXPECT_FALSE(delegate.installerWindow()->isVisible());
}

// Once the next alert is open, records its texts and presses its default button, as a user who
// only presses Return does, whatever the alert offers.
void confirmNextAlert(SeenAlert& seen)
{
    // The timer cannot fire before an event loop runs, which is the alert's own once it is open.
    // Until a QMessageBox is the active modal widget the cast gives null and the function queues
    // itself again. The lambda keeps a reference to seen, so the caller must keep it alive until
    // the alert is answered.
    QTimer::singleShot(0, [&seen] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) {
            confirmNextAlert(seen);
            return;
        }
        seen.message = alert->text();
        seen.informative = alert->informativeText();
        for (QAbstractButton* button : alert->buttons())
            seen.buttons << button->text();
        alert->defaultButton()->click();
    });
}

// Closing the window while the system installation runs, held in its osascript: a one-button
// alert says why the window stays, and it stays after the installation has ended too, with the
// installer: nothing asked it to quit.
TEST(CloseDuringInstallation, SaysTheInstallationRunsAndKeepsTheWindowAfterItEnds)
{
    TestReleaseService service;
    SignedRelease release(service, QStringLiteral("9.9.9"));
    QTemporaryDir caches;
    QTemporaryDir tools;
    QTemporaryDir work;
    qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit());
    Settings settings = testSettings(service.baseURL());
    // The right side is evaluated first, so heldTool still receives the path that testSettings
    // supplied before the setting is replaced. The delegate is built afterwards and therefore gets
    // the held tool.
    settings.osascriptPath
        = heldTool(tools.path(), QStringLiteral("osascript"), settings.osascriptPath, Hold::beforeRun);
    InstallerDelegate delegate(settings);
    bool quitRequested = false;
    QObject::connect(&delegate, &InstallerDelegate::quitRequested, [&quitRequested] { quitRequested = true; });
    delegate.applicationDidFinishLaunching();
    QWidget* window = delegate.installerWindow();
    window->findChild<QLineEdit*>(QStringLiteral("location"))->setText(work.filePath(QStringLiteral("Applications")));
    window->findChild<QPushButton*>(QStringLiteral("button"))->click();
    const auto osascript = [&tools] { return recordedTool(tools.path(), QStringLiteral("osascript")); };
    // The order matters: osascript() > 0 ensures that a process id has been recorded before
    // waitForProcessStop is asked about it.
    ASSERT_TRUE(processEventsUntil(
        [&] { return delegate.isInstalling() && osascript() > 0 && waitForProcessStop(osascript(), 0); }, 60000))
        << "the installation was never held";

    SeenAlert seen;
    confirmNextAlert(seen);
    window->close();
    EXPECT_EQ(seen.message, QStringLiteral("正在安装应用"));
    EXPECT_EQ(seen.informative, QStringLiteral("系统安装已开始，请等待完成或在系统授权窗口取消。"));
    EXPECT_EQ(seen.buttons, QStringList { QStringLiteral("确定") });
    EXPECT_TRUE(window->isVisible());

    // Resumes the stopped tool. Without this signal the installation could not end and the wait
    // below would run into its limit.
    kill(osascript(), SIGCONT);
    ASSERT_TRUE(processEventsUntil([&delegate] { return !delegate.isBusy(); }, 60000));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("status"))->text(), QStringLiteral("安装完成"))
        << window->findChild<QLabel*>(QStringLiteral("detail"))->text().toStdString();
    // A close or quit queued at the end of the installation would take effect only in the event
    // loop, so it gets time to show up.
    processEventsFor(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(quitRequested);
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
