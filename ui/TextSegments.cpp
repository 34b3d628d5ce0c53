#include "ui/TextSegments.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The boundaries inside `text` where one segment of `type` ends and the next begins. Between two
// characters that belong to no word the finder reports a boundary without a reason: for words,
// such runs stay one segment.
QList<int> innerBoundaries(const QString& text, QTextBoundaryFinder::BoundaryType type)
{
    QList<int> found;
    QTextBoundaryFinder finder(type, text);
    const auto itemEdges = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        if (!found.isEmpty() && at <= found.last())
            break; // the finder only ever moves forward; never trust it to end otherwise
        if (type != QTextBoundaryFinder::Word || (finder.boundaryReasons() & itemEdges))
            found << int(at);
    }
    return found;
}

} // namespace

TextSegments::TextSegments(const QString& text, QAccessible::TextBoundaryType boundary)
    : length(int(text.size()))
    , bounds { 0 }
{
    if (text.isEmpty())
        return;
    switch (boundary) {
    case QAccessible::CharBoundary:
        bounds << innerBoundaries(text, QTextBoundaryFinder::Grapheme);
        break;
    case QAccessible::WordBoundary:
        bounds << innerBoundaries(text, QTextBoundaryFinder::Word);
        break;
    case QAccessible::SentenceBoundary:
        bounds << innerBoundaries(text, QTextBoundaryFinder::Sentence);
        break;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        break; // a one-line field: the whole text is its line and its paragraph
    }
    bounds << length;
}

qsizetype TextSegments::indexOf(int offset) const
{
    return std::upper_bound(bounds.begin(), bounds.end(), offset) - bounds.begin() - 1;
}

std::optional<TextSegments::Range> TextSegments::at(int offset) const
{
    if (offset < 0 || offset > length)
        return std::nullopt;
    const qsizetype index = indexOf(offset);
    if (index == bounds.size() - 1)
        return Range { length, length };
    return segment(index);
}

std::optional<TextSegments::Range> TextSegments::before(int offset) const
{
    if (offset < 0 || offset > length)
        return std::nullopt;
    const qsizetype index = indexOf(offset);
    if (index == 0)
        return std::nullopt;
    return segment(index - 1);
}

std::optional<TextSegments::Range> TextSegments::after(int offset) const
{
    if (offset < 0 || offset > length)
        return std::nullopt;
    const qsizetype index = indexOf(offset);
    if (index + 2 >= bounds.size())
        return std::nullopt;
    return segment(index + 1);
}
