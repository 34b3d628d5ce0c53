#pragma once

#include <QString>

#include <optional>

// The destination folder for the text typed into the location field: trimmed, it must start with
// "/" and be more than "/"; "." components are dropped and ".." resolved. No tilde expansion.
// Empty when the text is refused.
std::optional<QString> destinationFromText(const QString& text);
