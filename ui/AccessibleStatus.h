#pragma once

#include <QAccessibleWidget>
#include <QPointer>

class QLabel;

// The status line as assistive technology sees it: a status bar named by the whole status text
// and described by the detail line, which a screen reader reads out when the user asks for the
// status bar. What it says of new statuses unasked comes from StatusAnnouncer.
class AccessibleStatus : public QAccessibleWidget {
public:
    AccessibleStatus(QLabel* status, QLabel* detail);

    QString text(QAccessible::Text t) const override;

private:
    QPointer<QLabel> detail;
};
