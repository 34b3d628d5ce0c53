#include "ui/AccessibleProgress.h"

#include "ui/ProgressIndicator.h"

AccessibleProgress::AccessibleProgress(ProgressIndicator* bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar)
{
}

void* AccessibleProgress::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State AccessibleProgress::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = busy();
    return state;
}

// While busy the bar shows no amount, so it reports none done rather than its zero range.
QVariant AccessibleProgress::currentValue() const { return busy() ? 0 : bar()->value(); }

// The user cannot set the progress.
void AccessibleProgress::setCurrentValue(const QVariant&) { }

QVariant AccessibleProgress::maximumValue() const { return 100; }

QVariant AccessibleProgress::minimumValue() const { return 0; }

QVariant AccessibleProgress::minimumStepSize() const { return 1; }

const ProgressIndicator* AccessibleProgress::bar() const { return static_cast<const ProgressIndicator*>(widget()); }

bool AccessibleProgress::busy() const { return bar()->isIndeterminate() && bar()->isAnimating(); }
