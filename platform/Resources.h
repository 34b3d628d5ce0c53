#pragma once

#include <QString>

// The path of the installer's resource `name`.`extension` in share/mirva-installer next to the
// executable's folder, or an empty string when there is no such file.
QString resourcePath(const QString& name, const QString& extension);
