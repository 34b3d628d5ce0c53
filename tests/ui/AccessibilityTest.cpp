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

#include <algorithm>
#include <utility>

namespace {

class Accessibility : public WindowFixture {
protected:
    // Qt keeps ownership of the interface, so callers must not delete it.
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
    // An ASSERT, since first() on an empty list is undefined.
    ASSERT_EQ(labels.size(), 1);
    // Compares the object and not its text: the relation has to lead to the visible label itself.
    EXPECT_EQ(labels.first().first->object(), control<QLabel>("locationLabel"));

    QAccessibleInterface* steps = named("steps");
    EXPECT_EQ(steps->role(), QAccessible::StaticText);
    // One string speaks for the whole strip: each step with its state, which is 未开始 (not started)
    // for all four before an attempt.
    EXPECT_EQ(name(steps), QStringLiteral("检查版本：未开始；下载与校验：未开始；安装应用：未开始；完成：未开始"));

    QAccessibleInterface* logo = named("logo");
    EXPECT_EQ(logo->role(), QAccessible::Graphic);
    EXPECT_EQ(name(logo), QStringLiteral("MIRVA 标志"));
    EXPECT_EQ(named("separator")->role(), QAccessible::Separator);

    QAccessibleInterface* status = named("status");
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    EXPECT_EQ(name(status), QStringLiteral("安装最新版本的Velloa MIRVA"));
    EXPECT_EQ(status->text(QAccessible::Description), QStringLiteral("每次安装均从正式版本服务获取最新版"));
    // The status takes no focus, so moving the focus never reads it out; the announcement below
    // exists for that.
    EXPECT_FALSE(status->state().focusable);

    // What is said unasked comes from a notification that the screen never shows, silent so far.
    QAccessibleInterface* announcement = named("announcement");
    EXPECT_EQ(announcement->role(), QAccessible::Notification);
    EXPECT_TRUE(announcement->state().invisible);
    EXPECT_EQ(name(announcement), QString());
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

    // The first three fields are set on the bar, the last two are expected from its interface.
    struct Case {
        bool indeterminate;
        bool animating;
        double shown;
        bool busy;
        int reported;
    };
    // Busy needs both an indeterminate bar and a running animation; a value is reported only by a
    // determinate bar, whether it animates or not. So 57.9 reads as 57, cut off and not rounded,
    // in the fourth case, but as 0 in the third and fifth, where the bar is indeterminate.
    for (const Case& c : { Case { false, false, 0, false, 0 }, Case { true, true, 0, true, 0 },
             Case { true, true, 57.9, true, 0 }, Case { false, true, 57.9, false, 57 },
             Case { true, false, 57.9, false, 0 }, Case { false, false, 100, false, 100 } }) {
        // One bar serves all cases and keeps its state between them, so each case sets all three
        // properties.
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
    // No events are processed between the click and these two checks, so the click itself must
    // have put the window into its busy state.
    EXPECT_TRUE(named("progress")->state().busy);
    EXPECT_TRUE(named("button")->state().disabled);
    processEventsUntil([this] { return !delegate.isBusy(); });

    // The failed attempt leaves the strip where it stopped: the first step still reads 进行中 (in
    // progress) although nothing runs any more.
    EXPECT_EQ(
        name(named("steps")), QStringLiteral("检查版本：进行中；下载与校验：未开始；安装应用：未开始；完成：未开始"));
    EXPECT_EQ(name(named("status")), QStringLiteral("安装未完成"));
    // Compared with the label and not with a fixed text, so the check holds whatever reason the
    // attempt gives for its failure.
    EXPECT_EQ(named("status")->text(QAccessible::Description), control<QLabel>("detail")->text());
    // The end is said with its detail and what the main button does now.
    EXPECT_EQ(name(named("announcement")), QStringLiteral("安装未完成"));
    // The button's new name follows the detail on a line of its own, so a listener learns of the
    // retry without moving to the button.
    EXPECT_EQ(named("announcement")->text(QAccessible::Description),
        control<QLabel>("detail")->text() + QStringLiteral("\n重试安装"));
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
    // The phase reaches the strip by way of the event loop, so events must run before the name is
    // read.
    processEventsFor(50);
    EXPECT_EQ(name(named("steps")), QString::fromUtf8(GetParam().name));
}

// Steps before the current one read 已完成 (completed), the current one 进行中 and later ones 未开始. This
// holds for the last phase too: at Phase::done the fourth step is 进行中, not 已完成.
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
    // No events run between setText and this check, so the description must be taken from the
    // label when asked for, not from a copy kept since show().
    EXPECT_EQ(named("status")->text(QAccessible::Description), QStringLiteral("1.0 / 2.0 MB"));
}

TEST_F(Accessibility, AStatusOnTheWayIsSaidByItsTitleOnlyOnceItStands)
{
    QAccessibleInterface* announcement = named("announcement");
    // Both reach the window in one turn of the event loop: the first is replaced at once.
    delegate.show(QStringLiteral("正在读取最新版本"), QStringLiteral("连接正式版本服务…"));
    delegate.show(QStringLiteral("正在下载 MIRVA 1.1.0"), QStringLiteral("从 CDN 下载，网络中断后可继续"));
    // The status has been shown by now, but the announcement must still be empty: it waits to see
    // whether the title lasts.
    processEventsFor(0);
    EXPECT_EQ(name(announcement), QString());
    ASSERT_TRUE(processEventsUntil([&] { return !name(announcement).isEmpty(); }));
    // The first text to appear must be the second title; the one it replaced is never found here.
    EXPECT_EQ(name(announcement), QStringLiteral("正在下载 MIRVA 1.1.0"));
    // Unlike the end of an attempt, a status on the way leaves its detail out of the announcement.
    EXPECT_EQ(announcement->text(QAccessible::Description), QString());
}

// A refused location is the end of the click: said with its detail in the same turn of the event
// loop that shows it. The button keeps its name, so nothing more is said.
TEST_F(Accessibility, ARefusedLocationIsSaidAtOnceWithItsDetail)
{
    control<QLineEdit>("location")->setText(QStringLiteral("relative"));
    control<QPushButton>("button")->click();
    QAccessibleInterface* announcement = named("announcement");
    ASSERT_TRUE(processEventsUntil([&] { return !name(announcement).isEmpty(); }));
    EXPECT_EQ(name(announcement), QStringLiteral("安装目录无效"));
    EXPECT_EQ(announcement->text(QAccessible::Description), QStringLiteral("请填写绝对目录路径"));
}

// The location field's text, as assistive technology asks for it piece by piece.
class LocationText : public Accessibility {
protected:
    // The default comparison covers the text and both ends, so one EXPECT_EQ checks a whole
    // answer.
    struct Answer {
        QString text;
        int start;
        int end;
        bool operator==(const Answer&) const = default;
    };
    enum class Ask { at, before, after };

    QAccessibleTextInterface* field() const { return named("location")->textInterface(); }

    Answer ask(Ask question, int offset, QAccessible::TextBoundaryType boundary) const
    {
        // -7 is no valid end: answers outside the text give -1 and all others 0 or more. An
        // interface that leaves the ends unset is therefore noticed.
        Answer answer { {}, -7, -7 };
        switch (question) {
        case Ask::at:
            answer.text = field()->textAtOffset(offset, boundary, &answer.start, &answer.end);
            break;
        case Ask::before:
            answer.text = field()->textBeforeOffset(offset, boundary, &answer.start, &answer.end);
            break;
        case Ask::after:
            answer.text = field()->textAfterOffset(offset, boundary, &answer.start, &answer.end);
            break;
        }
        return answer;
    }

    // Checks every offset of the field's text (or `offsets`, when given) for `boundary`: the
    // segment at an offset holds it and is the text between its ends; walking the segments from
    // the start covers the text once, in order; the segments before and after are the
    // neighbours; outside the text there is none.
    void checkSegments(QAccessible::TextBoundaryType boundary, QList<int> offsets = {}) const
    {
        const QString text = control<QLineEdit>("location")->text();
        const int size = int(text.size());
        QList<Answer> walked;
        for (int start = 0; start < size;) {
            const Answer segment = ask(Ask::at, start, boundary);
            ASSERT_EQ(segment.start, start) << boundary;
            // Also keeps the loop finite: a segment that did not move forward would be asked for
            // again and again.
            ASSERT_GT(segment.end, start) << boundary;
            walked << segment;
            start = segment.end;
        }
        QString joined;
        for (const Answer& segment : walked)
            joined += segment.text;
        EXPECT_EQ(joined, text) << boundary;

        // By default the offsets reach one place beyond the text on each side; for an empty text
        // they are -1, 0 and 1.
        if (offsets.isEmpty())
            for (int offset = -1; offset <= size + 1; ++offset)
                offsets << offset;
        for (const int offset : offsets) {
            // The index is the number of segments that end at or before the offset, because a
            // segment's end belongs to the next one. In "/tmp/" the words are 0-1, 1-4 and 4-5:
            // offset 1 gives index 1, "tmp", and offset 5 gives 3, one past the last.
            const auto index = std::find_if(walked.begin(), walked.end(), [offset](const Answer& segment) {
                return offset < segment.end;
            }) - walked.begin();
            // The place behind the last character still counts as inside, as the cursor can stand
            // there.
            const bool inside = offset >= 0 && offset <= size;
            const Answer none { {}, -1, -1 };
            // Inside the text a missing neighbour is an empty segment at the nearer end, not -1.
            // At offset 5 of "/tmp/" the answer is empty at 5-5, the one before is "/" at 4-5, and
            // the one after is empty at 5-5 again.
            const Answer at = !inside ? none : index < walked.size() ? walked[index] : Answer { {}, size, size };
            const Answer before = !inside ? none : index > 0 ? walked[index - 1] : Answer { {}, 0, 0 };
            const Answer after = !inside    ? none
                : index + 1 < walked.size() ? walked[index + 1]
                                            : Answer { {}, size, size };
            EXPECT_EQ(ask(Ask::at, offset, boundary), at) << boundary << " at " << offset;
            EXPECT_EQ(ask(Ask::before, offset, boundary), before) << boundary << " before " << offset;
            EXPECT_EQ(ask(Ask::after, offset, boundary), after) << boundary << " after " << offset;
            int start = -7;
            int end = -7;
            EXPECT_EQ(field()->attributes(offset, &start, &end), QString());
            // The whole text is a single run without attributes, so each offset inside it gives
            // the range from 0 to the size.
            EXPECT_EQ(std::pair(start, end), inside ? std::pair(0, size) : std::pair(-1, -1)) << offset;
        }
    }

    static QList<QString> segmentTexts(const QList<Answer>& answers)
    {
        QList<QString> texts;
        for (const Answer& answer : answers)
            texts << answer.text;
        return texts;
    }

    QList<QString> segments(QAccessible::TextBoundaryType boundary) const
    {
        QList<Answer> walked;
        // Each step takes the end of the segment just added, so this relies on segments that move
        // forward, which checkSegments asserts.
        for (int start = 0; start < field()->characterCount(); start = walked.last().end)
            walked << ask(Ask::at, start, boundary);
        return segmentTexts(walked);
    }

    static inline const QList<QAccessible::TextBoundaryType> boundaries { QAccessible::CharBoundary,
        QAccessible::WordBoundary, QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
        QAccessible::LineBoundary, QAccessible::NoBoundary };
};

TEST_F(LocationText, AnswersEveryOffsetAndBoundaryOfTexts)
{
    for (const QString& text : { QString(), QStringLiteral("/Applications/mirva"), QStringLiteral("/"),
             QStringLiteral("/tmp/"), QStringLiteral("  /a b/. "), QStringLiteral("/应用程序/米尔瓦 测试。下一句"),
             QStringLiteral("/Users/李雷/Apps/") }) {
        // The checks print only boundary and offset; the trace adds the text they failed on.
        SCOPED_TRACE(text.toStdString());
        control<QLineEdit>("location")->setText(text);
        for (const QAccessible::TextBoundaryType boundary : boundaries)
            checkSegments(boundary);
    }
}

TEST_F(LocationText, SplitsAPathIntoItsNamesAndSeparators)
{
    control<QLineEdit>("location")->setText(QStringLiteral("/Applications/mirva"));
    // Separators are segments of their own, so a reader that goes word by word hears where each
    // folder name ends.
    EXPECT_EQ(segments(QAccessible::WordBoundary),
        (QList<QString> {
            QStringLiteral("/"), QStringLiteral("Applications"), QStringLiteral("/"), QStringLiteral("mirva") }));
    // 1 + 12 + 1 + 5 characters.
    EXPECT_EQ(segments(QAccessible::CharBoundary).size(), 19);
    for (const QAccessible::TextBoundaryType whole :
        { QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary })
        EXPECT_EQ(segments(whole), QList<QString> { QStringLiteral("/Applications/mirva") });
    EXPECT_EQ(named("location")->text(QAccessible::Value), QStringLiteral("/Applications/mirva"));
}

// The longest path a field may hold, 4095 characters: its ends and a few places between.
TEST_F(LocationText, AnswersAtTheEndsOfTheLongestPath)
{
    QString path;
    // Each round adds 11 characters, so 373 rounds give 4103; the cut to 4095 leaves "/文件" at the
    // end, in the middle of a name.
    while (path.size() < 4095)
        path += QStringLiteral("/文件夹 folder");
    path.truncate(4095);
    control<QLineEdit>("location")->setText(path);
    // The walk still covers the whole text for each boundary; only the questions about single
    // offsets are limited. 4094 is the last character, 4095 the place behind it, and -1 and 4096
    // lie outside.
    for (const QAccessible::TextBoundaryType boundary : boundaries)
        checkSegments(boundary, { -1, 0, 1, 2, 2047, 4093, 4094, 4095, 4096 });
}

// Where each character stands on the screen, and which character stands at a point: screen
// magnifiers and pointer review ask for them.
TEST_F(LocationText, PlacesEachCharacterWhereTheFieldDrawsIt)
{
    control<QLineEdit>("location")->setText(QStringLiteral("/opt/工具/mirva"));
    control<QLineEdit>("location")->setCursorPosition(5);
    // Character rectangles are in screen coordinates, so the field's area is mapped to the screen
    // before they are compared.
    const QRect area(control<QLineEdit>("location")->mapToGlobal(QPoint(0, 0)), control<QLineEdit>("location")->size());
    int left = area.left();
    for (int offset = 0; offset < field()->characterCount(); ++offset) {
        const QRect character = field()->characterRect(offset);
        // Within the field from side to side, on its line.
        EXPECT_GE(character.left(), area.left()) << offset;
        EXPECT_LE(character.right(), area.right()) << offset;
        EXPECT_TRUE(area.intersects(character)) << offset;
        // QRect::right() is the last pixel column inside a rectangle, so a character may share one
        // column with its neighbour but not begin before it.
        EXPECT_GE(character.left(), left) << offset;
        EXPECT_GT(character.width(), 0) << offset;
        // Asks one pixel inside the left edge, away from the column that two characters may share.
        EXPECT_EQ(field()->offsetAtPoint(QPoint(character.left() + 1, character.center().y())), offset) << offset;
        left = character.right();
    }
    EXPECT_EQ(field()->characterRect(-1), QRect());
    // The place behind the last character has no rectangle, although the text questions accept
    // that offset.
    EXPECT_EQ(field()->characterRect(field()->characterCount()), QRect());
}

TEST_F(LocationText, EditsThroughTheInterfaceOnlyWhileTheFieldIsEditable)
{
    QAccessibleEditableTextInterface* editable = named("location")->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // The end offset is exclusive: 1 to 13 covers the 12 characters between the two slashes. The
    // test relies on the path that the field holds at the start, which must end in "/mirva" from
    // offset 13.
    editable->replaceText(1, 13, QStringLiteral("opt"));
    EXPECT_EQ(control<QLineEdit>("location")->text(), QStringLiteral("/opt/mirva"));
    // "/opt/mirva" has 10 characters, so offset 10 appends. Removing the first character
    // afterwards leaves a relative path, which the interface accepts, as it edits text without
    // judging it.
    editable->insertText(10, QStringLiteral("/工具"));
    editable->deleteText(0, 1);
    EXPECT_EQ(control<QLineEdit>("location")->text(), QStringLiteral("opt/mirva/工具"));
    control<QLineEdit>("location")->setReadOnly(true);
    // A read-only QLineEdit still takes changes from code, so the interface has to refuse the edit
    // itself. It was fetched while the field was editable and must go by the present state.
    editable->deleteText(0, 3);
    EXPECT_EQ(control<QLineEdit>("location")->text(), QStringLiteral("opt/mirva/工具"));
    EXPECT_TRUE(named("location")->state().readOnly);
    EXPECT_FALSE(named("location")->state().editable);
}

} // namespace
