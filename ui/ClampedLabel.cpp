/*
 * Draws a label's text itself, on a fixed number of lines. layOut() breaks and elides the text for
 * the current font and width, and painting, shownLines() and isElided() all go through it, so the
 * tooltip appears just when the drawn text is cut. lineMetrics() gives both the fixed height and
 * the distance between baselines, which keeps the drawn lines within the label.
 */
#include "ui/ClampedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

ClampedLabel::ClampedLabel(const QString& text, int lines)
    : QLabel(text)
    , lines(lines)
{
    setTextFormat(Qt::PlainText);
    setFixedHeight(lines * lineHeight());
}

// Measured on laid-out samples, since a font's own metrics leave out the fallback font that draws
// Chinese text.
ClampedLabel::Metrics ClampedLabel::lineMetrics() const
{
    qreal ascent = 0;
    qreal descent = 0;
    for (const QString& sample : { QStringLiteral("中文"), QStringLiteral("Mg") }) {
        QTextLayout layout(sample, font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        ascent = std::max(ascent, line.ascent());
        descent = std::max(descent, line.descent());
    }
    // Ascent and descent are rounded up separately so that baselines fall on whole pixels: 13.2
    // and 3.5 give an ascent of 14 and a height of 18.
    const int whole = int(std::ceil(ascent));
    return { whole, whole + int(std::ceil(descent)) };
}

ClampedLabel::Layout ClampedLabel::layOut() const
{
    // Line breaks in the text start a new line where there is one to start; the last line shows
    // what remains on one line.
    QString flowing = text();
    flowing.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // QTextLayout breaks lines at this character, not at "\n". "\r\n" was reduced first, or it
    // would make two breaks.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    Layout result { {}, false };
    const int width = contentsRect().width();
    layout.beginLayout();
    for (int index = 0; index < lines; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString shown = flowing.mid(line.textStart(), line.textLength());
        // Text left over after the last line is joined to it with spaces and counts as elided only
        // if that is too wide: "a\nb" on a one-line label shows "a b" whole when it fits.
        if (index == lines - 1 && line.textStart() + line.textLength() < flowing.size()) {
            QString rest = flowing.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            shown = fontMetrics().elidedText(rest, Qt::ElideRight, width);
            result.elided = shown != rest;
        }
        // A line's length includes the separator that ended it, which must not be drawn.
        while (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        result.lines << shown;
    }
    layout.endLayout();
    return result;
}

QStringList ClampedLabel::shownLines() const { return layOut().lines; }

bool ClampedLabel::isElided() const { return layOut().elided; }

bool ClampedLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QLabel::event(event);
    if (isElided())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
        QToolTip::hideText();
    return true;
}

void ClampedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The fixed height was worked out for the old font.
    if (event->type() == QEvent::FontChange)
        setFixedHeight(lines * lineHeight());
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const Metrics metrics = lineMetrics();
    const QStringList shown = shownLines();
    // drawText() places text by its baseline, so the first line starts one ascent below the top.
    int baseline = contentsRect().top() + metrics.ascent;
    for (const QString& line : shown) {
        painter.drawText(QPoint(contentsRect().left(), baseline), line);
        baseline += metrics.height;
    }
}
