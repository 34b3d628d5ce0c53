#pragma once

#include <QAccessibleWidget>
#include <QPointer>

class QLabel;

// The status line as assistive technology sees it: a notification named by the status text and
// described by the detail line. A screen reader speaks a notification when it is shown, wherever
// the focus is, so InstallerWindow::announceStatus() shows it again for every new report.
class AccessibleStatus : public QAccessibleWidget {
public:
    AccessibleStatus(QLabel* status, QLabel* detail);

    QString text(QAccessible::Text t) const override;

private:
    QPointer<QLabel> detail;
};
