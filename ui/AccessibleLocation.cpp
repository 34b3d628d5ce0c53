/*
 * Lets assistive technology read, select and edit the text of a line edit. Text, selection and
 * cursor are read from the widget at each call, so the answers follow whatever the user or the
 * program has changed since. Questions about the segment before, at or after an offset go through
 * TextSegments and then answer(), which turns a range into text and offsets. The three editing
 * calls meet in replaceText(), which refuses a read-only field and offsets outside the text.
 */
#include "ui/AccessibleLocation.h"

#include <QLineEdit>

AccessibleLocation::AccessibleLocation(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

QLineEdit* AccessibleLocation::field() const { return static_cast<QLineEdit*>(widget()); }

QString AccessibleLocation::fieldText() const { return field()->text(); }

void* AccessibleLocation::interface_cast(QAccessible::InterfaceType t)
{
    // Each interface is a base class with its own place in the object, so the cast must come
    // before the pointer becomes void*; a bare `this` could point at the wrong base.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State AccessibleLocation::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Asked of the field each time, since InstallerDelegate locks it for an attempt and unlocks it
    // after one that did not complete.
    state.readOnly = field()->isReadOnly();
    state.editable = !field()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString AccessibleLocation::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return fieldText();
    return QAccessibleWidget::text(t);
}

void AccessibleLocation::setText(QAccessible::Text t, const QString& text)
{
    // QLineEdit::setText() also works on a read-only field, so the lock has to be checked here.
    if (t == QAccessible::Value && !field()->isReadOnly())
        field()->setText(text);
    else
        QAccessibleWidget::setText(t, text);
}

void AccessibleLocation::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !field()->hasSelectedText())
        return;
    *startOffset = field()->selectionStart();
    *endOffset = field()->selectionEnd();
}

int AccessibleLocation::selectionCount() const { return field()->hasSelectedText() ? 1 : 0; }

// A line edit holds one selection, so adding one replaces whatever was selected.
void AccessibleLocation::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void AccessibleLocation::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        field()->deselect();
}

void AccessibleLocation::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // QLineEdit takes a length, not an end: offsets 2 and 5 select 3 characters from 2.
    if (selectionIndex == 0)
        field()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLocation::cursorPosition() const { return field()->cursorPosition(); }

void AccessibleLocation::setCursorPosition(int position) { field()->setCursorPosition(position); }

QString AccessibleLocation::text(int startOffset, int endOffset) const
{
    // An end past the text is let through because mid() stops at the last character: 1 to 10 of
    // "abc" gives "bc".
    if (startOffset < 0 || endOffset < startOffset)
        return QString();
    return fieldText().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLocation::answer(
    std::optional<TextSegments::Range> range, TextSegments::Range empty, int* startOffset, int* endOffset) const
{
    // A start of -1 marks no segment and gives a null string with both offsets -1. In "/opt/app"
    // the range 5 to 8 gives "app".
    const TextSegments::Range given = range.value_or(empty);
    *startOffset = given.start;
    *endOffset = given.end;
    return given.start < 0 ? QString() : fieldText().mid(given.start, given.end - given.start);
}

// Outside the text there is no segment (-1); before the first segment and after the last there
// is the empty text at the start and at the end.
QString AccessibleLocation::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    const bool inside = offset >= 0 && offset <= characterCount();
    return answer(TextSegments(fieldText(), boundaryType).before(offset),
        inside ? TextSegments::Range { 0, 0 } : TextSegments::Range { -1, -1 }, startOffset, endOffset);
}

QString AccessibleLocation::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    const int end = characterCount();
    const bool inside = offset >= 0 && offset <= end;
    return answer(TextSegments(fieldText(), boundaryType).after(offset),
        inside ? TextSegments::Range { end, end } : TextSegments::Range { -1, -1 }, startOffset, endOffset);
}

QString AccessibleLocation::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
    return answer(TextSegments(fieldText(), boundaryType).at(offset), { -1, -1 }, startOffset, endOffset);
}

int AccessibleLocation::characterCount() const { return int(fieldText().size()); }

// Measured from the text cursor, the one place whose position the field tells.
QRect AccessibleLocation::characterRect(int offset) const
{
    const QString text = fieldText();
    if (offset < 0 || offset >= text.size())
        return QRect();
    const QFontMetrics metrics(field()->font());
    // The field's cursor rectangle is centred on the cursor.
    const QRect cursor = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The cursor's centre less the width of the text before it is where the text begins, even when
    // scrolled. With 8-pixel characters, the cursor at position 2 and its centre at x 30, offset 5
    // lies at 30 + 40 - 16 = 54.
    const int x = cursor.x() + cursor.width() / 2 + metrics.horizontalAdvance(text.left(offset))
        - metrics.horizontalAdvance(text.left(field()->cursorPosition()));
    const QRect local(x, cursor.y(), metrics.horizontalAdvance(text.mid(offset, 1)), cursor.height());
    return QRect(field()->mapToGlobal(local.topLeft()), local.size());
}

int AccessibleLocation::offsetAtPoint(const QPoint& point) const
{
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void AccessibleLocation::scrollToSubstring(int startIndex, int endIndex)
{
    // The field scrolls to keep its cursor in view, so going to the start last leaves the start
    // visible even when the substring is wider than the field.
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

// The field has one look for all of its text: one run without attributes from its start to its
// end, wherever it is asked.
QString AccessibleLocation::attributes(int offset, int* startOffset, int* endOffset) const
{
    const int end = characterCount();
    const bool inside = offset >= 0 && offset <= end;
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? end : -1;
    return QString();
}

void AccessibleLocation::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

void AccessibleLocation::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void AccessibleLocation::replaceText(int startOffset, int endOffset, const QString& text)
{
    const QString current = fieldText();
    if (field()->isReadOnly() || startOffset < 0 || endOffset < startOffset || endOffset > current.size())
        return;
    // In "/opt/app", replacing 5 to 8 by "x" gives "/opt/x". Setting the whole text also drops the
    // selection and the undo history and moves the cursor to the end.
    field()->setText(current.left(startOffset) + text + current.mid(endOffset));
}
