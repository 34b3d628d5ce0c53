/*
 * Drives the installer window through its delegate and checks what a user would meet: texts,
 * enabled states, geometry and tooltips. The fixture looks controls up by name; the tests act on
 * them by clicking or typing, or call the delegate directly, then run the event loop before they
 * read a reported text. That order matters, because a report reaches the labels from the event
 * loop and not inside the call that makes it. Tests about long or unusual texts take a snapshot of
 * the geometry first and compare it afterwards. Two parameterised suites build on the same
 * fixture, one for the phases and one for refused folders.
 */
#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowFixture.h"
#include "ui/ClampedLabel.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"
#include "ui/LogoView.h"
#include "ui/ProgressIndicator.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The accessors look the control up anew on each call and use the result at once, so the names
// given here must match those of the window's controls.
class Window : public WindowFixture {
protected:
    QString text(const char* name) const { return control<QLabel>(name)->text(); }
    QLineEdit* location() const { return control<QLineEdit>("location"); }
    QPushButton* button() const { return control<QPushButton>("button"); }
    QPushButton* browse() const { return control<QPushButton>("browse"); }
    ProgressIndicator* progress() const { return control<ProgressIndicator>("progress"); }

    ClampedLabel* clamped(const char* name) const { return control<ClampedLabel>(name); }

    // Where each control stands in the window, and the window's size.
    QStringList layout() const
    {
        QStringList places;
        // One string per control, so comparing two lists checks position and size together, and a
        // mismatch can be read by name.
        const auto place = [&places](const char* name, QPoint at, QSize size) {
            places << QStringLiteral("%1 at %2,%3 size %4x%5")
                          .arg(QString::fromLatin1(name))
                          .arg(at.x())
                          .arg(at.y())
                          .arg(size.width())
                          .arg(size.height());
        };
        for (const char* name : { "logo", "heading", "subtitle", "locationLabel", "location", "browse", "status",
                 "progress", "steps", "detail", "separator", "buttonRow", "later", "button" }) {
            const QWidget* widget = control<QWidget>(name);
            // Mapping the origin to the top-level window puts nested controls, such as the buttons
            // inside the row, into the same coordinates as the rest, so a shift of a parent shows
            // as well.
            place(name, widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
        }
        // The window's own position is left out on purpose: its entry is "window at 0,0 size
        // 720x440" wherever it stands on the screen.
        place("window", QPoint(), delegate.installerWindow()->size());
        return places;
    }

    // The tooltip that hovering over `label` shows, empty when none.
    static QString hoverText(QWidget* label)
    {
        QToolTip::hideText();
        // The event carries the same point twice, in the label's coordinates and in the screen's.
        // sendEvent returns after the label has handled it, so the tooltip can be queried right
        // away without running the event loop.
        QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), label->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(label, &hover);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // The assertion needs a void function, and when it fails it leaves this helper only: the
    // calling test carries on with its next line.
    void waitForAttemptEnd()
    {
        ASSERT_TRUE(processEventsUntil([this] { return !delegate.isBusy(); }));
    }
};

// Height within the window rather than within the parent, so that controls with different parents
// can be compared.
int top(QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

TEST_F(Window, ShowsEveryControlWithItsFirstText)
{
    InstallerWindow* window = delegate.installerWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("MIRVA 安装程序"));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), QSize(720, 440));
    EXPECT_EQ(window->maximumSize(), QSize(720, 440));
    EXPECT_TRUE(window->isVisible());
    // The frame includes the title bar, and the available geometry leaves out areas the system
    // reserves, so both centres are those the user sees.
    const QPoint offCentre = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    EXPECT_EQ(offCentre, QPoint(0, 0));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(text("heading"), QStringLiteral("安装 MIRVA"));
    EXPECT_EQ(text("subtitle"), QStringLiteral("安装最新版本，即可开始"));
    EXPECT_EQ(text("locationLabel"), QStringLiteral("安装位置"));
    EXPECT_EQ(location()->text(), QStringLiteral("/Applications/mirva"));
    EXPECT_FALSE(location()->isReadOnly());
    EXPECT_EQ(browse()->text(), QStringLiteral("浏览…"));
    EXPECT_EQ(text("status"), QStringLiteral("安装最新版本的Velloa MIRVA"));
    // The circled numbers stand for "no phase yet". Once a phase is reported the strip uses other
    // marks, which lets a later test tell that a refused click started nothing.
    EXPECT_EQ(text("steps"), QStringLiteral("① 检查版本     ② 下载与校验     ③ 安装应用     ④ 完成"));
    EXPECT_EQ(text("detail"), QStringLiteral("每次安装均从正式版本服务获取最新版"));
    EXPECT_EQ(control<QPushButton>("later")->text(), QStringLiteral("稍后"));
    EXPECT_EQ(button()->text(), QStringLiteral("立即安装"));
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(delegate.destinationFolder(), QStringLiteral("/Applications/mirva"));

    EXPECT_EQ(progress()->minimum(), 0);
    EXPECT_EQ(progress()->maximum(), 100);
    EXPECT_EQ(progress()->width(), 640);
    EXPECT_FALSE(progress()->isIndeterminate());
    EXPECT_FALSE(progress()->isAnimating());
}

TEST_F(Window, StacksTheControlsTopToBottom)
{
    // The order of this list is the expected order on the screen; a control added to it must go in
    // at its place.
    const QList<QWidget*> column { control<LogoView>("logo"), location(), control<QLabel>("status"), progress(),
        control<QLabel>("steps"), control<QLabel>("detail"), control<QFrame>("separator"), button() };
    // Starts at 1 because each control is compared with the one before it. The comparison is
    // strict, so two controls starting at the same height fail too.
    for (qsizetype i = 1; i < column.size(); ++i)
        EXPECT_LT(top(column[i - 1]), top(column[i])) << column[i]->objectName().toStdString();

    // The two buttons stand at the right end of a 640-wide row, "稍后" first.
    QPushButton* later = control<QPushButton>("later");
    QWidget* row = control<QWidget>("buttonRow");
    EXPECT_EQ(row->width(), 640);
    EXPECT_LT(later->geometry().right(), button()->geometry().left());
    // QRect::right() is left + width - 1, hence the - 1: in a 640-wide row the last pixel is 639,
    // so the 144-wide button starts at 496.
    EXPECT_EQ(button()->geometry().right(), row->width() - 1);
    EXPECT_EQ(button()->width(), 144);
    EXPECT_EQ(location()->width(), 440);
}

// The icon follows the window's first frame, so this window must set it anew.
TEST_F(Window, LogoAndIconComeFromTheResources)
{
    QApplication::setWindowIcon(QIcon());
    // An empty icon gives a null pixmap, so the wait ends only once a new icon has been set on the
    // application.
    EXPECT_TRUE(processEventsUntil([] { return !QApplication::windowIcon().pixmap(QSize(128, 128)).isNull(); }));
    LogoView* logo = control<LogoView>("logo");
    EXPECT_EQ(logo->size(), QSize(88, 88));
    EXPECT_FALSE(logo->image().isNull());
    EXPECT_EQ(LogoView().size(), QSize(88, 88)); // an empty area of the same size without a picture
}

struct PhaseCase {
    Phase phase;
    const char* steps;
    const char* heading;
};

class StepStrip : public Window, public testing::WithParamInterface<PhaseCase> { };

// Reports the phase directly, without an attempt running, and gives the event loop time to bring
// it to the labels.
TEST_P(StepStrip, ShowsThePhase)
{
    delegate.phase(GetParam().phase);
    processEventsFor(50);
    EXPECT_EQ(text("steps"), QString::fromUtf8(GetParam().steps));
    EXPECT_EQ(text("heading"), QString::fromUtf8(GetParam().heading));
}

// Phases before the current one carry ✓, the current one ● and later ones ○. The first two phases
// share a heading, so a change from one to the other shows in the strip alone.
INSTANTIATE_TEST_SUITE_P(Phases, StepStrip,
    testing::Values(
        PhaseCase { Phase::checkVersion, "● 检查版本     ○ 下载与校验     ○ 安装应用     ○ 完成", "正在准备 MIRVA" },
        PhaseCase {
            Phase::downloadAndVerify, "✓ 检查版本     ● 下载与校验     ○ 安装应用     ○ 完成", "正在准备 MIRVA" },
        PhaseCase {
            Phase::installApplication, "✓ 检查版本     ✓ 下载与校验     ● 安装应用     ○ 完成", "正在安装 MIRVA" },
        PhaseCase { Phase::done, "✓ 检查版本     ✓ 下载与校验     ✓ 安装应用     ● 完成", "安装完成" }));

TEST_F(Window, ReportsAppearOnlyAfterTheCallerReturnsToTheEventLoop)
{
    delegate.show(QStringLiteral("甲"), QStringLiteral("乙"));
    // Still the first text: a show() that wrote to the labels at once would fail here.
    EXPECT_EQ(text("status"), QStringLiteral("安装最新版本的Velloa MIRVA"));
    processEventsFor(50);
    EXPECT_EQ(text("status"), QStringLiteral("甲"));
    EXPECT_EQ(text("detail"), QStringLiteral("乙"));
}

class RefusedLocation : public Window, public testing::WithParamInterface<const char*> { };

TEST_P(RefusedLocation, ShowsTheInvalidFolderTextAndChangesNothingElse)
{
    location()->setText(QString::fromUtf8(GetParam()));
    button()->click();
    processEventsFor(50);
    EXPECT_EQ(text("status"), QStringLiteral("安装目录无效"));
    EXPECT_EQ(text("detail"), QStringLiteral("请填写绝对目录路径"));
    EXPECT_FALSE(delegate.isBusy());
    EXPECT_EQ(delegate.destinationFolder(), QStringLiteral("/Applications/mirva"));
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_TRUE(browse()->isEnabled());
    EXPECT_FALSE(location()->isReadOnly());
    EXPECT_EQ(text("steps"), QStringLiteral("① 检查版本     ② 下载与校验     ③ 安装应用     ④ 完成"));
}

// "/" is absolute and refused all the same. The blank text counts as empty, and "~/Apps" is not
// expanded to the home folder, so it is refused like the relative path after it.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedLocation, testing::Values("/", "", "  ", "~/Apps", "Applications/Tools"));

TEST_F(Window, AcceptedClickLocksTheControlsAndFailedAttemptGivesThemBack)
{
    // Surrounding white space and the "." segment are dropped for the destination, giving
    // "/opt/Tools", while the field keeps the text as typed.
    location()->setText(QStringLiteral("  /opt/./Tools\n"));
    button()->click();

    // Checked before the event loop runs again: the controls must be locked by the time click()
    // returns, so that no second click can slip in between.
    EXPECT_TRUE(delegate.isBusy());
    EXPECT_EQ(delegate.destinationFolder(), QStringLiteral("/opt/Tools"));
    EXPECT_EQ(location()->text(), QStringLiteral("  /opt/./Tools\n"));
    EXPECT_TRUE(location()->isReadOnly());
    EXPECT_FALSE(browse()->isEnabled());
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_TRUE(progress()->isIndeterminate());
    EXPECT_TRUE(progress()->isAnimating());

    waitForAttemptEnd();
    // The attempt fails while preparing its cache folder, so the strip still marks the first phase
    // as current.
    EXPECT_EQ(text("steps"), QStringLiteral("● 检查版本     ○ 下载与校验     ○ 安装应用     ○ 完成"));
    EXPECT_EQ(text("heading"), QStringLiteral("正在准备 MIRVA"));
    EXPECT_EQ(text("status"), QStringLiteral("安装未完成"));
    EXPECT_EQ(text("detail"),
        QStringLiteral("无法创建文件夹 %1/com.velloa.MIRVAInstaller：路径中有一项不是文件夹")
            .arg(home.filePath(QStringLiteral("cache"))));
    EXPECT_EQ(button()->text(), QStringLiteral("重试安装"));
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_TRUE(browse()->isEnabled());
    EXPECT_FALSE(location()->isReadOnly());
    EXPECT_FALSE(delegate.isInstalling());
    // The bar stops moving but stays indeterminate, as no measurable progress was reached.
    EXPECT_FALSE(progress()->isAnimating());
    EXPECT_TRUE(progress()->isIndeterminate());
}

// Texts from outside (a version name, an error that quotes the answer) are shown as they are: no
// picture, no heading, and no label grows to make room for markup.
TEST_F(Window, ShowsMarkupAsLiteralTextWithoutChangingTheLayout)
{
    const QStringList labels { QStringLiteral("heading"), QStringLiteral("steps"), QStringLiteral("status"),
        QStringLiteral("detail") };
    // Taken before the texts change; the loop below compares by index, so both lists must keep the
    // same order.
    QList<QRect> before;
    for (const QString& name : labels)
        before << control<QLabel>(name.toLatin1().constData())->geometry();

    // Rendered as rich text, an image of this size would push the layout apart, so unchanged
    // geometry shows that the tag was not interpreted.
    const QString title = QStringLiteral("正在下载 MIRVA <img src=\"logo.png\" width=60000 height=60000>");
    const QString detail = QStringLiteral("<h1>大</h1><table><tr><td>x</td></tr></table>");
    delegate.show(title, detail);
    processEventsFor(50);

    EXPECT_EQ(text("status"), title);
    EXPECT_EQ(text("detail"), detail);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QLabel* label = control<QLabel>(labels[i].toLatin1().constData());
        // QLabel's default format guesses from the content and would treat such tags as rich text;
        // plain text has to be set explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << labels[i].toStdString();
        // A longer line may widen its label within the column, but no label moves or grows taller.
        EXPECT_EQ(label->y(), before[i].y()) << labels[i].toStdString();
        EXPECT_EQ(label->height(), before[i].height()) << labels[i].toStdString();
        EXPECT_LE(label->width(), 640) << labels[i].toStdString();
    }
}

// The service decides the version name and the words of an error: neither moves a control. The
// status ends in "…" where it does not fit, and its whole text stays what a screen reader reads
// and what hovering shows.
TEST_F(Window, LongTextsFromTheServiceKeepTheLayout)
{
    const QStringList before = layout();
    // The short first text must fit and show no tooltip, otherwise the checks below could not tie
    // the tooltip to the shortened line.
    ASSERT_FALSE(clamped("status")->isElided());
    EXPECT_EQ(hoverText(clamped("status")), QString());

    // "1.0.0-" has 6 characters and 194 follow, which makes a version name of 200.
    const QString title = QStringLiteral("正在下载 MIRVA ") + QStringLiteral("1.0.0-") + QString(194, QLatin1Char('b'));
    ASSERT_EQ(title.size() - QStringLiteral("正在下载 MIRVA ").size(), 200);
    QString detail;
    // The phrase has 27 characters, so 19 rounds give 513, which the cut below brings to exactly
    // 500.
    while (detail.size() < 500)
        detail += QStringLiteral("服务的回答无法读取：unexpected token ");
    detail.truncate(500);
    delegate.show(title, detail);
    processEventsFor(50);

    EXPECT_EQ(layout(), before);
    ClampedLabel* status = clamped("status");
    EXPECT_EQ(status->text(), title);
    EXPECT_TRUE(status->isElided());
    ASSERT_EQ(status->shownLines().size(), 1);
    EXPECT_TRUE(status->shownLines().first().startsWith(QStringLiteral("正在下载 MIRVA 1.0.0-bbb")));
    EXPECT_TRUE(status->shownLines().first().endsWith(QChar(0x2026)));
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->shownLines().first()), 640);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), title);
    EXPECT_EQ(hoverText(status), title);

    ClampedLabel* detailLine = clamped("detail");
    EXPECT_EQ(detailLine->text(), detail);
    ASSERT_EQ(detailLine->shownLines().size(), 2);
    // The first line is an unaltered beginning of the text; the ellipsis belongs to the last
    // visible line alone.
    EXPECT_TRUE(detail.startsWith(detailLine->shownLines().first()));
    EXPECT_TRUE(detailLine->shownLines().last().endsWith(QChar(0x2026)));
    EXPECT_EQ(hoverText(detailLine), detail);
}

// The detail switches between Chinese words and the download's figures many times a second: the
// controls below it stay where they are, whichever script its line is in, and however many lines
// it takes.
TEST_F(Window, DetailKeepsItsHeightWhateverItsText)
{
    const QStringList before = layout();
    const int lineHeight = clamped("detail")->lineHeight();
    // Covers Latin only, mixed scripts, a single letter, no text at all and more lines than fit.
    for (const QString& text :
        { QStringLiteral("1.0 / 2.0 MB"), QStringLiteral("从 CDN 下载，网络中断后可继续"), QStringLiteral("x"),
            QString(), QStringLiteral("第一行\n第二行\n第三行"), QStringLiteral("0.0 / 0.1 MB") }) {
        control<QLabel>("detail")->setText(text);
        processEventsFor(20);
        EXPECT_EQ(layout(), before) << text.toStdString();
        // Room for two lines is kept even for an empty text, and the three-line text gets no more
        // than that.
        EXPECT_EQ(clamped("detail")->height(), 2 * lineHeight) << text.toStdString();
        EXPECT_LE(clamped("detail")->shownLines().size(), 2) << text.toStdString();
    }
    // Each line is tall enough for the Chinese glyphs that fall back to another font.
    EXPECT_GE(lineHeight, QFontMetrics(clamped("detail")->font()).height());
}

TEST_F(Window, ClickWhileBusyDoesNothing)
{
    button()->click();
    ASSERT_TRUE(delegate.isBusy());
    // Setting the text from code works although the field is read-only for the user. Were the
    // second start handled, this relative path would bring up the invalid folder status, so the
    // final status proves that it was ignored.
    location()->setText(QStringLiteral("relative"));
    delegate.start(); // a second click while the first attempt runs
    waitForAttemptEnd();
    EXPECT_EQ(text("status"), QStringLiteral("安装未完成"));
    EXPECT_EQ(delegate.destinationFolder(), QStringLiteral("/Applications/mirva"));
}

TEST_F(Window, ReturnPressesTheMainButtonWhileItIsEnabled)
{
    // The window must be active before the field can take the keyboard focus, so activation is
    // awaited before the key is sent.
    QApplication::setActiveWindow(delegate.installerWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(delegate.installerWindow()));
    // A refused path gives a visible result of the key press without starting an attempt that
    // would have to be waited for.
    location()->setText(QStringLiteral("relative"));
    location()->setFocus();
    QTest::keyClick(location(), Qt::Key_Return);
    processEventsFor(50);
    EXPECT_EQ(text("status"), QStringLiteral("安装目录无效"));
}

} // namespace
