#pragma once

#include <QLabel>
#include <QStringList>

// A plain-text label of a fixed number of lines, whose height never follows its text: each line
// is as tall as a line of Chinese or of Latin text in its font, whichever is taller, so that the
// text below it stays put whatever script the text is in. Text that does not fit the width ends
// in "…"; text() and the accessible name stay whole, and hovering shows the whole text then.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, int lines);

    // The lines as drawn, at most `lines`, the last one elided when the text does not fit.
    QStringList shownLines() const;
    bool isElided() const;
    int lineHeight() const { return lineMetrics().height; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Metrics {
        int ascent;
        int height;
    };
    struct Layout {
        QStringList lines;
        bool elided;
    };
    Metrics lineMetrics() const;
    Layout layOut() const;

    int lines;
};
