// What assistive technology reads from the window, through Qt's accessibility interfaces in this
// process. accessibility-bus-test reads the same through the real AT-SPI bus, with the events
// that a screen reader hears (the offscreen platform has no bus to send them to).

#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowFixture.h"
#include "ui/LogoView.h"
#include "ui/ProgressIndicator.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class Accessibility : public WindowFixture {
protected:
    static QAccessibleInterface* of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
    QAccessibleInterface* named(const char* name) const { return of(control<QWidget>(name)); }

    static QString name(QAccessibleInterface* interface) { return interface->text(QAccessible::Name); }
};

TEST_F(Accessibility, NamesWhatTheWindowShowsOnlyAsPicturesOrMarkers)
{
    QAccessibleInterface* window = of(delegate.installerWindow());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(name(window), QStringLiteral("MIRVA 安装程序"));

    QAccessibleInterface* field = named("location");
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(name(field), QStringLiteral("安装位置"));
    const auto labels = field->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->object(), control<QLabel>("locationLabel"));

    QAccessibleInterface* steps = named("steps");
    EXPECT_EQ(steps->role(), QAccessible::StaticText);
    EXPECT_EQ(name(steps), QStringLiteral("检查版本：未开始；下载与校验：未开始；安装应用：未开始；完成：未开始"));

    QAccessibleInterface* logo = named("logo");
    EXPECT_EQ(logo->role(), QAccessible::Graphic);
    EXPECT_EQ(name(logo), QStringLiteral("MIRVA 标志"));
    EXPECT_EQ(named("separator")->role(), QAccessible::Separator);

    QAccessibleInterface* status = named("status");
    EXPECT_EQ(status->role(), QAccessible::Notification);
    EXPECT_EQ(name(status), QStringLiteral("安装最新版本的Velloa MIRVA"));
    EXPECT_EQ(status->text(QAccessible::Description), QStringLiteral("每次安装均从正式版本服务获取最新版"));
    EXPECT_FALSE(status->state().focusable);
}

TEST_F(Accessibility, OnlyTheMainButtonIsTheDefault)
{
    EXPECT_TRUE(named("button")->state().defaultButton);
    EXPECT_FALSE(named("later")->state().defaultButton);
    EXPECT_FALSE(named("browse")->state().defaultButton);
}

TEST_F(Accessibility, ProgressBarIsBusyWhileIndeterminateAndReportsItsValueOtherwise)
{
    ProgressIndicator* bar = control<ProgressIndicator>("progress");
    QAccessibleInterface* progress = of(bar);
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(name(progress), QStringLiteral("安装进度"));
    QAccessibleValueInterface* value = progress->valueInterface();
    ASSERT_NE(value, nullptr);

    struct Case {
        bool indeterminate;
        bool animating;
        double shown;
        bool busy;
        int reported;
    };
    for (const Case& c : { Case { false, false, 0, false, 0 }, Case { true, true, 0, true, 0 },
             Case { true, true, 57.9, true, 0 }, Case { false, true, 57.9, false, 57 },
             Case { true, false, 57.9, false, 0 }, Case { false, false, 100, false, 100 } }) {
        bar->setIndeterminate(c.indeterminate);
        c.animating ? bar->startAnimation() : bar->stopAnimation();
        bar->setDoubleValue(c.shown);
        EXPECT_EQ(bool(progress->state().busy), c.busy) << c.indeterminate << c.animating << c.shown;
        EXPECT_EQ(value->currentValue().toInt(), c.reported) << c.indeterminate << c.animating << c.shown;
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), 100);
    }
}

TEST_F(Accessibility, AnAttemptIsReadAsItGoes)
{
    control<QPushButton>("button")->click();
    EXPECT_TRUE(named("progress")->state().busy);
    EXPECT_TRUE(named("button")->state().disabled);
    processEventsUntil([this] { return !delegate.isBusy(); });

    EXPECT_EQ(
        name(named("steps")), QStringLiteral("检查版本：进行中；下载与校验：未开始；安装应用：未开始；完成：未开始"));
    EXPECT_EQ(name(named("status")), QStringLiteral("安装未完成"));
    EXPECT_EQ(named("status")->text(QAccessible::Description), control<QLabel>("detail")->text());
    EXPECT_FALSE(named("progress")->state().busy);
    EXPECT_FALSE(named("button")->state().disabled);
    EXPECT_TRUE(named("button")->state().defaultButton);
}

struct SpokenPhase {
    Phase phase;
    const char* name;
};

class SpokenStepStrip : public Accessibility, public testing::WithParamInterface<SpokenPhase> { };

TEST_P(SpokenStepStrip, SaysEachStepsState)
{
    delegate.phase(GetParam().phase);
    processEventsFor(50);
    EXPECT_EQ(name(named("steps")), QString::fromUtf8(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Phases, SpokenStepStrip,
    testing::Values(
        SpokenPhase { Phase::checkVersion, "检查版本：进行中；下载与校验：未开始；安装应用：未开始；完成：未开始" },
        SpokenPhase {
            Phase::downloadAndVerify, "检查版本：已完成；下载与校验：进行中；安装应用：未开始；完成：未开始" },
        SpokenPhase {
            Phase::installApplication, "检查版本：已完成；下载与校验：已完成；安装应用：进行中；完成：未开始" },
        SpokenPhase { Phase::done, "检查版本：已完成；下载与校验：已完成；安装应用：已完成；完成：进行中" }));

TEST_F(Accessibility, TheStatusIsDescribedByWhatTheDetailLineShowsNow)
{
    delegate.show(QStringLiteral("正在下载 MIRVA 1.1.0"), QStringLiteral("从 CDN 下载，网络中断后可继续"));
    processEventsFor(50);
    EXPECT_EQ(name(named("status")), QStringLiteral("正在下载 MIRVA 1.1.0"));
    EXPECT_EQ(named("status")->text(QAccessible::Description), QStringLiteral("从 CDN 下载，网络中断后可继续"));

    // The download's progress poll writes the detail line directly.
    control<QLabel>("detail")->setText(QStringLiteral("1.0 / 2.0 MB"));
    EXPECT_EQ(named("status")->text(QAccessible::Description), QStringLiteral("1.0 / 2.0 MB"));
}

} // namespace
