#include "ui/StatusAnnouncer.h"

#include <QAccessible>
#include <QWidget>

StatusAnnouncer::StatusAnnouncer(QWidget* window)
    : QObject(window)
    , spoken(new QWidget(window))
{
    spoken->setObjectName(QStringLiteral("announcement"));
    spoken->hide();
    settle.setSingleShot(true);
    connect(&settle, &QTimer::timeout, this, &StatusAnnouncer::sayPending);
}

void StatusAnnouncer::progress(const QString& title)
{
    pending = title;
    settle.start(settleMs);
}

void StatusAnnouncer::outcome(const QString& title, const QString& detail, const QString& next)
{
    settle.stop();
    pending.clear();
    say(title, next.isEmpty() ? detail : detail + QLatin1Char('\n') + next);
}

// Waits out the rest of the spacing when the status before is likely still being said.
void StatusAnnouncer::sayPending()
{
    const qint64 left = sinceSaid.isValid() ? spacingMs - sinceSaid.elapsed() : 0;
    if (left > 0) {
        settle.start(int(left));
        return;
    }
    say(pending, QString());
    pending.clear();
}

// The screen reader reads the name and description when the event reaches it, so each
// announcement sets both before it is sent.
void StatusAnnouncer::say(const QString& title, const QString& detail)
{
    spoken->setAccessibleName(title);
    spoken->setAccessibleDescription(detail);
    QAccessibleEvent shown(spoken, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    sinceSaid.start();
}
