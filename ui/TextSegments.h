#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <optional>

// A text split into the segments that assistive technology asks for by boundary type: characters
// (graphemes), words and the runs of other characters between them, sentences, or the whole text
// as its one line and paragraph. Every segment is found by walking forward once, so no text and
// no offset can make a question loop.
class TextSegments {
public:
    TextSegments(const QString& text, QAccessible::TextBoundaryType boundary);

    struct Range {
        int start;
        int end;
    };

    // The segment that holds `offset`; at the end of the text, the empty range there. None for an
    // offset outside the text.
    std::optional<Range> at(int offset) const;
    // The segment before the one `at` gives (the last one, at the end of the text); none when
    // there is none.
    std::optional<Range> before(int offset) const;
    // The segment after the one `at` gives; none when there is none.
    std::optional<Range> after(int offset) const;

private:
    // Index of the segment that starts at bounds[index] and holds `offset`; the last index for
    // the end of the text.
    qsizetype indexOf(int offset) const;
    Range segment(qsizetype index) const { return { bounds[index], bounds[index + 1] }; }

    int length;
    QList<int> bounds; // 0, each boundary in order, the text's length; only 0 for an empty text
};
