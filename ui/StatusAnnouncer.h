#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

// Decides what a screen reader says of an attempt, so that the latest state wins. A screen reader
// speaks a notification whenever one is shown, queued behind whatever it is saying, and nothing
// an application sends through the toolkit can cut that queue short; so nothing is queued that
// could hold the result back. A status on the way is said only once it has stood for a second,
// by its title alone, and never sooner than a few seconds after the one said before it; the end
// of an attempt is said at once, with its detail and the main button's new name.
//
// What is said goes through a notification of its own, never shown on the screen: the status
// line is read as a status bar, which a screen reader reads out on request but never on its own,
// and opening the window says nothing but what has the focus. Main thread.
class StatusAnnouncer : public QObject {
    Q_OBJECT
public:
    // The notification becomes a hidden child of `window`, which gives it the interface of a
    // notification.
    explicit StatusAnnouncer(QWidget* window);

    // A new status on the way, which a later one may replace.
    void progress(const QString& title);
    // The end of an attempt, or of a click that started none: said now, and nothing pending
    // after it. `next`, when not empty, names what the main button now does.
    void outcome(const QString& title, const QString& detail, const QString& next);

    // The notification that carries what is said.
    QWidget* notification() const { return spoken; }

    static constexpr int settleMs = 1000; // a status replaced sooner is never said
    static constexpr int spacingMs = 3000; // about as long as a status's title takes to say

private:
    void sayPending();
    void say(const QString& title, const QString& detail);

    QWidget* spoken;
    QTimer settle;
    QElapsedTimer sinceSaid;
    QString pending;
};
