#pragma once

#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "installer/Attempt.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class InstallerWindow;
class ProgressIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The one controller: owns the window, its controls and the run state of the attempts. Every
// member runs on the main thread unless its comment says otherwise.
class InstallerDelegate : public QObject, public StatusDisplay {
    Q_OBJECT
public:
    explicit InstallerDelegate(Settings settings = builtSettings());
    ~InstallerDelegate() override;

    // Builds and shows the window, once, when the event loop has started.
    void applicationDidFinishLaunching();

    // Action of the main button: validates the location and starts one attempt.
    void start();
    // Action of the "浏览…" button: picks the destination with the folder chooser.
    void chooseLocation();
    // Action of the "稍后" button: closes the window as its close button does.
    void closeWindow();
    // Decides whether the window may close; quitting during an attempt asks first.
    bool windowShouldClose();
    // Ends the installer as the "退出" answer does: cancels the running attempt, stopping its
    // tool, then quits. While the system installation runs, which must never be interrupted, it
    // only remembers the request: the attempt ends as usual and the installer quits after its
    // final block. Shows no alert. Also called for SIGTERM and SIGINT.
    void quitAttempt();
    // Shows the window in front of the others, for a second launch of the installer.
    void bringToFront();

    // StatusDisplay, callable from any thread.
    void phase(Phase n) override;
    void show(const QString& title, const QString& detail) override;
    void downloadStarted(const QString& partialPath, qint64 totalBytes) override;
    void downloadFinished() override;
    bool checkRunningCopy() override;
    void beginInstalling() override;
    void complete(const QString& app) override;
    void finish() override;

    // Read by tests and by the process entry.
    bool isBusy() const { return busy; }
    bool isInstalling() const { return installing; }
    bool isCompleted() const { return completed(); }
    const QString& destinationFolder() const { return destination; }
    const Settings& settingsInUse() const { return settings; }
    InstallerWindow* installerWindow() const { return window.get(); }

signals:
    // The installer is to end now, without asking the window again: its close confirmation has
    // been answered, or a signal asked to end and nobody may be there to answer. The process
    // entry ends the event loop on it.
    void quitRequested();

private:
    void loadAfterFirstFrame();
    // Any thread: queues `block` for the main thread, to run only while this controller exists.
    void postWhileAlive(std::function<void()> block);
    void lockControls();
    void finalBlock();
    // Has a screen reader say the status shown now at once, with its detail and, when not empty,
    // `next`: what the main button does now.
    void announceOutcome(const QString& next);
    void pollDownload(const QString& partialPath, double totalBytes);
    // The application has been installed and its version confirmed: the completion block has
    // recorded `installedApp`. Never undone.
    bool completed() const { return installedApp.has_value(); }

    std::unique_ptr<InstallerWindow> window;
    QLabel* heading;
    QLabel* steps;
    QLineEdit* location;
    QPushButton* browse;
    static inline const QString defaultDestination = QStringLiteral("/Applications/mirva");
    QString destination = defaultDestination;
    std::optional<QString> installedApp; // set by the completion block; see completed()
    QLabel* status;
    QLabel* detail;
    ProgressIndicator* progress;
    QPushButton* button;
    QPushButton* later;
    // Each flag is raised in one place and, but for the last, lowered by the final block only.
    bool busy = false; // raised by lockControls(), for an accepted click
    bool installing = false; // raised by beginInstalling(); only while `busy`
    bool quitWhenAttemptEnds = false; // raised by quitAttempt() while `installing`; never lowered
    std::unique_ptr<QTimer> timer;

    const QPointer<InstallerDelegate> alive { this }; // cleared when the controller goes
    const Settings settings;
    // The running attempt, from the click that starts it to its final block, or to the
    // controller's end, which ends it; its runner holds `lock`, `cancelled` and `child`.
    std::unique_ptr<Attempt> attempt;
};
