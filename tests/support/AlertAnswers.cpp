#include "tests/support/AlertAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

void answerNextAlert(const QString& answer, SeenAlert& seen)
{
    QTimer::singleShot(0, [answer, &seen] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) {
            answerNextAlert(answer, seen);
            return;
        }
        seen.message = alert->text();
        seen.informative = alert->informativeText();
        for (QAbstractButton* button : alert->buttons())
            seen.buttons << button->text();
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer)
                button->click();
    });
}
