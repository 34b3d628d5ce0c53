#pragma once

#include <QString>
#include <QStringList>

// What a modal alert showed.
struct SeenAlert {
    QString message;
    QString informative;
    QStringList buttons;
    QString defaultButton; // the button that Return presses
    QStringList textFormats; // "plain" or "rich" for each text label, in the alert's order
};

// Main thread. Once the next modal alert is open, records it in `seen` and clicks its button
// titled `answer`. `seen` must outlive the alert.
void answerNextAlert(const QString& answer, SeenAlert& seen);
