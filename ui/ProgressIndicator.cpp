/*
 * Keeps the mode, the animation and the value apart and derives the bar from all three after each
 * change, so the setters work in any order.
 */
#include "ui/ProgressIndicator.h"

#include <cmath>

ProgressIndicator::ProgressIndicator(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    refresh();
}

void ProgressIndicator::setIndeterminate(bool value)
{
    indeterminate = value;
    refresh();
}

void ProgressIndicator::startAnimation()
{
    animating = true;
    refresh();
}

void ProgressIndicator::stopAnimation()
{
    animating = false;
    refresh();
}

void ProgressIndicator::setDoubleValue(double value)
{
    current = value;
    refresh();
}

// A zero range is the toolkit's busy animation; a stopped indeterminate bar rests empty.
void ProgressIndicator::refresh()
{
    if (indeterminate && animating) {
        setRange(0, 0);
        return;
    }
    setRange(0, 100);
    // Rounded down, so 99.9 shows as 99 and not as finished.
    setValue(indeterminate ? 0 : int(std::floor(current)));
}
