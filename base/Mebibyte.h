#pragma once

#include <QtGlobal>

// One MiB in bytes: the unit of the answer's limit, the verification's chunk and the sizes shown.
inline constexpr qint64 mebibyte = 1048576;
