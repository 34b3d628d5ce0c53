#include "tests/support/AlertAnswers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowFixture.h"
#include "ui/Alert.h"

#include <QApplication>
#include <QPushButton>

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

} // namespace
