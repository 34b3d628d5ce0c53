#pragma once

#include <QString>

#include <optional>

// Any thread. The CFBundleShortVersionString of the bundle at `bundlePath`, when the bundle opens
// and the value is a string; nothing otherwise (a number or a date does not count).
std::optional<QString> bundleShortVersion(const QString& bundlePath);
