#pragma once

#include <QAccessibleWidget>

class ProgressIndicator;

// The progress bar as assistive technology sees it: busy while its busy animation runs, and
// otherwise its value from 0 to 100 as the bar shows it.
class AccessibleProgress : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleProgress(ProgressIndicator* bar);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    const ProgressIndicator* bar() const;
    bool busy() const;
};
