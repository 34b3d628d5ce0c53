#pragma once

#include <QWidget>

#include <functional>

class LogoView;
class ProgressIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class StatusAnnouncer;

// The controls the controller owns and the window lays out.
struct WindowControls {
    QLabel* heading;
    QLabel* steps;
    QLineEdit* location;
    QPushButton* browse;
    QLabel* status;
    QLabel* detail;
    ProgressIndicator* progress;
    QPushButton* button;
    QPushButton* later;
};

// The installer's one window: 720 × 440, not resizable, always light with a white background,
// holding the centred column of controls. Closing it asks `shouldClose` first.
class InstallerWindow : public QWidget {
    Q_OBJECT
public:
    InstallerWindow(const WindowControls& controls, std::function<bool()> shouldClose);

    LogoView* logo() const { return logoView; }

    // Places the window in the middle of its screen.
    void centreOnScreen();

    // What a screen reader says of the statuses, without the focus moving.
    StatusAnnouncer& announcer() const { return *statusAnnouncer; }

signals:
    // The window has drawn its first frame: what the user does not see in it can load now.
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLightAppearance();
    QWidget* headerRow();
    QWidget* locationRow(const WindowControls& controls);
    QWidget* buttonRow(const WindowControls& controls);
    void styleTexts(const WindowControls& controls);
    void bindReturnKey(QPushButton* button);
    void describeForAssistiveTechnology(const WindowControls& controls, QWidget* separator);

    std::function<bool()> shouldClose;
    LogoView* logoView;
    QLabel* headingLabel;
    StatusAnnouncer* statusAnnouncer;
    bool framePainted = false;
};
