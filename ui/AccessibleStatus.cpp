/*
 * Reads both labels at each call, so a screen reader gets the texts as they stand.
 */
#include "ui/AccessibleStatus.h"

#include <QLabel>

AccessibleStatus::AccessibleStatus(QLabel* status, QLabel* detail)
    : QAccessibleWidget(status, QAccessible::StatusBar)
    , detail(detail)
{
}

QString AccessibleStatus::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return static_cast<const QLabel*>(widget())->text();
    case QAccessible::Description:
        // The QPointer turns null once the label is destroyed.
        return detail ? detail->text() : QString();
    default:
        return QAccessibleWidget::text(t);
    }
}
