#pragma once

#include <QString>

// Texts of the workflow that more than one stage shows.
namespace Texts {
inline const QString cancelled = QStringLiteral("安装已取消");
inline const QString notCompleted = QStringLiteral("安装未完成");
} // namespace Texts
