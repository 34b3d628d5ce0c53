#include "ui/InstallerDelegate.h"

#include "installer/Destination.h"
#include "package/DownloadProgress.h"
#include "platform/MainThread.h"
#include "platform/OpenApplication.h"
#include "platform/Resources.h"
#include "platform/RunningApplications.h"
#include "ui/Alert.h"
#include "ui/ClampedLabel.h"
#include "ui/FolderChooser.h"
#include "ui/InstallerWindow.h"
#include "ui/LogoView.h"
#include "ui/PngFile.h"
#include "ui/ProgressIndicator.h"
#include "ui/StatusAnnouncer.h"
#include "ui/StepStrip.h"
#include "ui/Translations.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Plain text only: these labels show texts from outside (the service's version name, error
// descriptions that quote its answer), which must never be read as markup.
QLabel* label(const QString& name, const QString& text)
{
    auto* control = new QLabel(text);
    control->setObjectName(name);
    control->setTextFormat(Qt::PlainText);
    return control;
}

// A label of a fixed height whose text ends in "…" where it does not fit.
QLabel* clampedLabel(const QString& name, const QString& text, int lines)
{
    auto* control = new ClampedLabel(text, lines);
    control->setObjectName(name);
    return control;
}

QPushButton* pushButton(const QString& name, const QString& title)
{
    auto* control = new QPushButton(title);
    control->setObjectName(name);
    control->setAutoDefault(false);
    return control;
}

} // namespace

InstallerDelegate::InstallerDelegate(Settings settings)
    : heading(label(QStringLiteral("heading"), WindowTexts::heading))
    , steps(label(QStringLiteral("steps"), stepStripNumberedText()))
    , location(new QLineEdit(defaultDestination))
    , browse(pushButton(QStringLiteral("browse"), WindowTexts::browse))
    , status(clampedLabel(QStringLiteral("status"), WindowTexts::status, 1))
    , detail(clampedLabel(QStringLiteral("detail"), WindowTexts::detail, 2))
    , progress(new ProgressIndicator)
    , button(pushButton(QStringLiteral("button"), WindowTexts::install))
    , later(pushButton(QStringLiteral("later"), WindowTexts::later))
    , settings(std::move(settings))
{
    location->setObjectName(QStringLiteral("location"));
    progress->setObjectName(QStringLiteral("progress"));
    connect(button, &QPushButton::clicked, this, &InstallerDelegate::start);
    connect(browse, &QPushButton::clicked, this, &InstallerDelegate::chooseLocation);
    connect(later, &QPushButton::clicked, this, &InstallerDelegate::closeWindow);
}

// An attempt still under way ends with the controller, its tool killed as the end of the process
// would; an installation under way is let finish.
InstallerDelegate::~InstallerDelegate()
{
    if (attempt) {
        if (installing)
            attempt->stopWaitingForMainThread();
        else
            attempt->abandon();
        attempt.reset();
    }
    if (!window) {
        for (QWidget* control : std::initializer_list<QWidget*> {
                 heading, steps, location, browse, status, detail, progress, button, later })
            delete control;
    }
}

void InstallerDelegate::applicationDidFinishLaunching()
{
    window = std::make_unique<InstallerWindow>(
        WindowControls { heading, steps, location, browse, status, detail, progress, button, later },
        [this] { return windowShouldClose(); });
    if (const QString logo = resourcePath(QStringLiteral("logo"), QStringLiteral("png")); !logo.isEmpty())
        window->logo()->setImage(readPngFile(logo));
    connect(window.get(), &InstallerWindow::firstFrameShown, this, &InstallerDelegate::loadAfterFirstFrame);
    window->show();
    window->centreOnScreen(); // once shown, so that the frame counts too
    window->raise();
    window->activateWindow();
}

// Reading the .icns icon loads every image-format plugin with its libraries, and Qt's own texts
// are first read by a dialog: neither may delay the window's first frame.
void InstallerDelegate::loadAfterFirstFrame()
{
    loadChineseQtTranslations();
    if (const QString icon = resourcePath(QStringLiteral("MIRVAInstaller"), QStringLiteral("icns")); !icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));
}

void InstallerDelegate::start()
{
    if (completed()) {
        openApplication(*installedApp);
        QApplication::quit();
        return;
    }
    if (busy)
        return;
    const std::optional<QString> accepted = destinationFromText(location->text());
    if (!accepted) {
        show(WindowTexts::destinationInvalid, WindowTexts::destinationInvalidDetail);
        postWhileAlive([this] { announceOutcome(QString()); }); // after the texts, which show() posts
        return;
    }
    destination = *accepted;
    lockControls();
    phase(Phase::checkVersion);
    show(WindowTexts::readingLatest, WindowTexts::connecting);
    attempt = std::make_unique<Attempt>(settings, *this, destination);
}

void InstallerDelegate::lockControls()
{
    location->setReadOnly(true);
    busy = true;
    browse->setEnabled(false);
    button->setEnabled(false);
    progress->setIndeterminate(true);
    progress->startAnimation();
}

void InstallerDelegate::chooseLocation()
{
    const std::optional<QString> chosen = chooseFolder(window.get(), destination, WindowTexts::chooserTitle);
    if (!chosen)
        return;
    destination = destinationForChosenFolder(*chosen);
    location->setText(destination);
}

void InstallerDelegate::closeWindow()
{
    if (window)
        window->close();
}

bool InstallerDelegate::windowShouldClose()
{
    if (installing) {
        runAlert(window.get(), WindowTexts::installingTitle, WindowTexts::installingMessage, {});
        return false;
    }
    if (busy) {
        const int response = runAlert(window.get(), WindowTexts::notFinishedTitle, WindowTexts::notFinishedMessage,
            { WindowTexts::keepInstalling, WindowTexts::quit });
        if (response != alertSecondButtonReturn)
            return false;
    }
    quitAttempt();
    // The system installation may have begun while the alert was open: then the window stays
    // until the attempt has ended, and the installer with it.
    return !quitWhenAttemptEnds;
}

void InstallerDelegate::quitAttempt()
{
    if (installing) {
        quitWhenAttemptEnds = true;
        return;
    }
    if (attempt)
        attempt->cancel();
    emit quitRequested();
}

void InstallerDelegate::bringToFront()
{
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

// A block that reaches the main thread after the controller has gone does nothing: it would touch
// controls that no longer exist.
void InstallerDelegate::postWhileAlive(std::function<void()> block)
{
    postToMainThread([alive = alive, block = std::move(block)] {
        if (alive)
            block();
    });
}

void InstallerDelegate::phase(Phase n)
{
    postWhileAlive([this, n] {
        steps->setText(stepStripText(n));
        steps->setAccessibleName(stepStripAccessibleName(n));
        heading->setText(headingText(n));
    });
}

void InstallerDelegate::show(const QString& title, const QString& text)
{
    postWhileAlive([this, title, text] {
        status->setText(title);
        detail->setText(text);
        if (window)
            window->announcer().progress(title);
    });
}

void InstallerDelegate::downloadStarted(const QString& partialPath, qint64 totalBytes)
{
    postWhileAlive([this, partialPath, total = double(totalBytes)] {
        progress->setIndeterminate(false);
        timer = std::make_unique<QTimer>();
        timer->setInterval(300);
        connect(timer.get(), &QTimer::timeout, this, [this, partialPath, total] { pollDownload(partialPath, total); });
        timer->start();
    });
}

// Shows how much of the download is on disk; reads only the file's size, never its content.
void InstallerDelegate::pollDownload(const QString& partialPath, double totalBytes)
{
    // QFileInfo reports 0 for a file that does not exist (yet, or any more).
    const DownloadProgress shown = downloadProgress(double(QFileInfo(partialPath).size()), totalBytes);
    progress->setDoubleValue(shown.bar);
    detail->setText(shown.text);
}

void InstallerDelegate::downloadFinished()
{
    runOnMainThread([this] {
        if (timer)
            timer->stop();
        progress->setDoubleValue(100);
    });
}

bool InstallerDelegate::checkRunningCopy()
{
    bool noCopyRuns = true;
    runOnMainThread([this, &noCopyRuns] {
        if (runningApplicationCount(settings.agentBundleIdentifier) == 0)
            return;
        runAlert(window.get(), WindowTexts::quitApplicationTitle, WindowTexts::quitApplicationMessage, {});
        noCopyRuns = false;
    });
    return noCopyRuns;
}

void InstallerDelegate::beginInstalling()
{
    runOnMainThread([this] { installing = true; });
}

void InstallerDelegate::complete(const QString& app)
{
    runOnMainThread([this, app] { installedApp = app; });
}

void InstallerDelegate::finish()
{
    postWhileAlive([this] { finalBlock(); });
}

void InstallerDelegate::announceOutcome(const QString& next)
{
    if (window)
        window->announcer().outcome(status->text(), detail->text(), next);
}

void InstallerDelegate::finalBlock()
{
    attempt.reset(); // the worker has nothing left to do after posting this block
    if (timer)
        timer->stop();
    progress->stopAnimation();
    browse->setEnabled(!completed());
    busy = false;
    location->setReadOnly(completed());
    installing = false;
    button->setText(completed() ? WindowTexts::finishAndOpen : WindowTexts::retry);
    button->setEnabled(true);
    announceOutcome(button->text());
    if (quitWhenAttemptEnds)
        emit quitRequested();
}
