#pragma once

#include "base/Runner.h"
#include "base/Settings.h"
#include "base/StatusDisplay.h"
#include "installer/Worker.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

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

    // StatusDisplay, callable from any thread.
    void phase(qint64 n) override;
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
    bool isCompleted() const { return completed; }
    const std::optional<QString>& installedApplication() const { return installedApp; }
    const QString& destinationFolder() const { return destination; }
    InstallerWindow* installerWindow() const { return window.get(); }

private:
    void lockControls();
    void finalBlock();
    void pollDownload(const QString& partialPath, double totalBytes);

    std::unique_ptr<InstallerWindow> window;
    QLabel* heading;
    QLabel* steps;
    bool completed = false;
    QLineEdit* location;
    QPushButton* browse;
    QString destination = QStringLiteral("/Applications/mirva");
    std::optional<QString> installedApp;
    QLabel* status;
    QLabel* detail;
    ProgressIndicator* progress;
    QPushButton* button;
    QPushButton* later;
    bool busy = false;
    bool installing = false;
    std::unique_ptr<QTimer> timer;
    Runner runner; // holds `lock`, `cancelled` and `child`

    const Settings settings;
    Worker worker { settings, runner, *this };
    std::thread thread; // the attempt's worker; joined by its final block
};
