#pragma once

#include <QProgressBar>

// A bar with the states of a desktop progress indicator: determinate with a value from 0 to 100,
// or indeterminate, which shows its busy animation only while animating.
class ProgressIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

    void setIndeterminate(bool indeterminate);
    void startAnimation();
    void stopAnimation();
    void setDoubleValue(double value);

    bool isIndeterminate() const { return indeterminate; }
    bool isAnimating() const { return animating; }
    double doubleValue() const { return current; }

private:
    void refresh();

    bool indeterminate = false;
    bool animating = false;
    double current = 0;
};
