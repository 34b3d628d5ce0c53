#pragma once

#include <QString>

#include <optional>

// The destination folder for the text typed into the location field: trimmed of blanks and line
// breaks, it must start with "/" and be more than "/"; empty and "." components are dropped and
// ".." resolved, at the root to the root ("/../x" is "/x"). No tilde expansion. Empty when the
// text is refused.
std::optional<QString> destinationFromText(const QString& text);

// The destination for a folder picked in the chooser: the folder itself when its name is "mirva"
// in any letter case, otherwise the folder with "mirva" appended.
QString destinationForChosenFolder(const QString& folder);
