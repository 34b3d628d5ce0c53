#pragma once

#include "base/Phase.h"

#include <QString>

#include <optional>

// The step strip's text before the first attempt: each step numbered.
QString stepStripNumberedText();

// The step strip's text in phase `current`: each step marked done, current or pending.
QString stepStripText(Phase current);

// What assistive technology reads for the strip in phase `current`: each step with its state in
// words, as the markers show it. Before the first phase (none) every step is pending.
QString stepStripAccessibleName(std::optional<Phase> current);

// The heading shown in phase `current`.
QString headingText(Phase current);
