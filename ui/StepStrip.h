#pragma once

#include <QString>
#include <QtGlobal>

// The step strip's text before the first attempt: each step numbered.
QString stepStripNumberedText();

// The step strip's text for phase `n`: each step marked done, current or pending.
QString stepStripText(qint64 n);

// What assistive technology reads for the strip in phase `n`: each step with its state in words,
// as the markers show it. Before the first phase every step is pending (n = -1).
QString stepStripAccessibleName(qint64 n);

// The heading shown in phase `n`.
QString headingText(qint64 n);
