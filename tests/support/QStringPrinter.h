#pragma once

#include <QString>

#include <ostream>

// GoogleTest shows QString values in failure messages as their text.
inline void PrintTo(const QString& text, std::ostream* stream) { *stream << '"' << text.toStdString() << '"'; }
