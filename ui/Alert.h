#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Response codes of a modal alert: the first button answers 1000, the second 1001, and so on.
constexpr int alertFirstButtonReturn = 1000;
constexpr int alertSecondButtonReturn = 1001;

// Main thread. Shows a modal alert with `message`, `informative` text and `buttons` in order
// (the first is the default; none gives the toolkit's single OK button) and returns the response code.
int runAlert(QWidget* parent, const QString& message, const QString& informative, const QStringList& buttons);
