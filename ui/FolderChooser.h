#pragma once

#include <QString>

#include <optional>

class QWidget;

// Main thread. Runs a modal folder chooser that starts at `startFolder`, offers folders only,
// can create new ones and confirms with `acceptText`. Returns the chosen folder, or nothing when
// the user cancels.
std::optional<QString> chooseFolder(QWidget* parent, const QString& startFolder, const QString& acceptText);
