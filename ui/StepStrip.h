#pragma once

#include <QString>
#include <QtGlobal>

// The step strip's text for phase `n`: each step marked done, current or pending.
QString stepStripText(qint64 n);

// The heading shown in phase `n`.
QString headingText(qint64 n);
