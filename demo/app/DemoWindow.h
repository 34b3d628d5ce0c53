#pragma once

#include <QString>
#include <QWidget>

// The demo release's one window: the application's icon, name and the release it belongs to, so
// that a person (or the demo script, by the window title) can tell which release is running.
class DemoWindow : public QWidget {
    Q_OBJECT

public:
    // Main thread. The icon is read from the bundle's Resources folder next to the executable's.
    DemoWindow(const QString& version, const QString& build);
};
