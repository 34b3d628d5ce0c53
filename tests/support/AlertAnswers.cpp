/*
 * Answers a modal message box from within its own event loop: a zero-delay timer retries until one
 * is the active modal widget, copies what it shows, then clicks the requested button.
 */
#include "tests/support/AlertAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void answerNextAlert(const QString& answer, SeenAlert& seen)
{
    QTimer::singleShot(0, [answer, &seen] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) {
            // Queues a new timer instead of looping, so the events that open the alert can run in
            // between.
            answerNextAlert(answer, seen);
            return;
        }
        seen.message = alert->text();
        seen.informative = alert->informativeText();
        for (QAbstractButton* button : alert->buttons())
            seen.buttons << button->text();
        if (alert->defaultButton())
            seen.defaultButton = alert->defaultButton()->text();
        for (const QLabel* label : alert->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                seen.textFormats << (label->textFormat() == Qt::PlainText ? QStringLiteral("plain")
                                                                          : QStringLiteral("rich"));
        // Clicked last, since this can close the alert being read.
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer)
                button->click();
    });
}
