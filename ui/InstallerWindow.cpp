/*
 * Lays out the controls it is handed in one centred column and gives them their look, their
 * keyboard shortcut and their accessible interfaces, all during construction. The layouts make
 * every control a descendant of the window, which from then on deletes them with itself. Later,
 * control leaves the window by two paths: a close request asks `shouldClose`, and the first paint
 * queues `firstFrameShown`.
 */
#include "ui/InstallerWindow.h"

#include "ui/AccessibleLocation.h"
#include "ui/AccessibleProgress.h"
#include "ui/AccessibleStatus.h"
#include "ui/LogoView.h"
#include "ui/ProgressIndicator.h"
#include "ui/StatusAnnouncer.h"
#include "ui/StepStrip.h"
#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {

// Centred in the 720-pixel window, this leaves (720 - 640) / 2 = 40 pixels free on each side.
constexpr int contentWidth = 640;
const QColor systemBlue(0x00, 0x7a, 0xff);
const QColor secondaryLabel(0x80, 0x80, 0x80);

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    // Sized in pixels rather than points, so that the text keeps its proportion to the fixed
    // window whatever the font resolution of the desktop.
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The text colour of an enabled control; a disabled one keeps the toolkit's greyed text.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        // Labels draw with WindowText and push buttons with ButtonText, so setting both lets one
        // helper serve either kind.
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

// Gives `widget` the interface that assistive technology reads, in place of any the toolkit made.
void setAccessibleInterface(QWidget* widget, QAccessibleInterface* interface)
{
    // The query makes and caches an interface when the widget has none yet. That one has to go
    // first, because the cache holds one interface for each object.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // The cache now owns `interface` and deletes it when the widget is destroyed.
    QAccessible::registerAccessibleInterface(interface);
}

QBoxLayout* row(QWidget* container, int spacing)
{
    // The layout belongs to `container`, and the widgets added to it become children of
    // `container`. Without margins, the rows line up with the column's left edge.
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

InstallerWindow::InstallerWindow(const WindowControls& controls, std::function<bool()> shouldClose)
    : shouldClose(std::move(shouldClose))
    , logoView(new LogoView)
    , headingLabel(controls.heading)
    , statusAnnouncer(new StatusAnnouncer(this))
{
    setObjectName(QStringLiteral("window"));
    setWindowTitle(WindowTexts::windowTitle);
    setFixedSize(720, 440);
    // The buttons are named one by one so that no maximise button is asked for, which a window of
    // fixed size could not use.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    applyLightAppearance();
    styleTexts(controls);

    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedWidth(contentWidth);
    controls.progress->setFixedWidth(contentWidth);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // The order of this list is the order on the screen, from top to bottom. The casts give the
    // list one element type, which a braced range needs. Left alignment keeps each row at its own
    // width instead of stretching it.
    for (QWidget* view : { headerRow(), locationRow(controls), static_cast<QWidget*>(controls.status),
             static_cast<QWidget*>(controls.progress), static_cast<QWidget*>(controls.steps),
             static_cast<QWidget*>(controls.detail), static_cast<QWidget*>(separator), buttonRow(controls) })
        layout->addWidget(view, 0, Qt::AlignLeft);

    // The column keeps its natural size and sits in the middle of the window.
    auto* centre = new QVBoxLayout(this);
    centre->addWidget(column, 0, Qt::AlignCenter);
    bindReturnKey(controls.button);
    describeForAssistiveTechnology(controls, separator);
}

void InstallerWindow::centreOnScreen()
{
    // The frame includes the title bar, and move() places the frame's corner, so both use the same
    // rectangle. The available geometry leaves out panels and docks.
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

void InstallerWindow::closeEvent(QCloseEvent* event)
{
    // The answer is needed before the event returns, so the callback may hold it up while it asks
    // the user. It must not be empty: calling an empty std::function throws.
    if (shouldClose())
        event->accept();
    else
        event->ignore();
}

void InstallerWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (framePainted)
        return;
    // Later repaints stop at the check above, so the signal is sent once in the window's life.
    framePainted = true;
    // Queued, so that the frame reaches the screen before anything else runs.
    QMetaObject::invokeMethod(this, &InstallerWindow::firstFrameShown, Qt::QueuedConnection);
}

// The window keeps a light look and a white background whatever the desktop's theme.
void InstallerWindow::applyLightAppearance()
{
    // The style is made only to read its palette and is not applied to the window. The palette is
    // a value, so it outlives the style, which the caller has to delete.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette palette = fusion->standardPalette();
    delete fusion;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
}

QWidget* InstallerWindow::headerRow()
{
    auto* subtitle = new QLabel(WindowTexts::subtitle);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setFont(systemFont(16));
    setTextColour(subtitle, secondaryLabel);
    headingLabel->setFont(systemFont(30, QFont::DemiBold));

    auto* titleColumn = new QWidget;
    auto* titles = new QVBoxLayout(titleColumn);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(8);
    titles->addWidget(headingLabel);
    titles->addWidget(subtitle);

    logoView->setObjectName(QStringLiteral("logo"));
    auto* header = new QWidget;
    QBoxLayout* layout = row(header, 24);
    layout->addWidget(logoView);
    layout->addWidget(titleColumn);
    return header;
}

QWidget* InstallerWindow::locationRow(const WindowControls& controls)
{
    auto* label = new QLabel(WindowTexts::locationLabel);
    label->setObjectName(QStringLiteral("locationLabel"));
    label->setBuddy(controls.location); // names the field for assistive technology
    controls.location->setReadOnly(false);
    // Of the 640 pixels, the field and the two gaps of 24 leave 640 - 440 - 48 = 152 for the label
    // and the browse button together; more than that would widen the column.
    controls.location->setFixedWidth(440);

    auto* container = new QWidget;
    QBoxLayout* layout = row(container, 24);
    layout->addWidget(label);
    layout->addWidget(controls.location);
    layout->addWidget(controls.browse);
    return container;
}

QWidget* InstallerWindow::buttonRow(const WindowControls& controls)
{
    setTextColour(controls.button, systemBlue);
    controls.button->setFixedWidth(144);
    // Only a QDialog passes Return from its other widgets to the default button. In this plain
    // QWidget the shortcuts do that.
    controls.button->setDefault(true); // Return presses it (bindReturnKey)

    auto* container = new QWidget;
    container->setObjectName(QStringLiteral("buttonRow"));
    // The full width gives the stretch below room to push both buttons to the right edge; at its
    // natural size the row would sit at the left.
    container->setFixedWidth(contentWidth);
    QBoxLayout* layout = row(container, 12);
    layout->addStretch(1);
    layout->addWidget(controls.later);
    layout->addWidget(controls.button);
    return container;
}

void InstallerWindow::styleTexts(const WindowControls& controls)
{
    // Whatever the service's texts, the column keeps its width: the status line and the two
    // detail lines take the column's width and cut what does not fit.
    controls.status->setFont(systemFont(14));
    controls.status->setFixedWidth(contentWidth);
    controls.steps->setFont(systemFont(13));
    setTextColour(controls.steps, systemBlue);
    setTextColour(controls.detail, secondaryLabel);
    controls.detail->setFixedWidth(contentWidth);
}

// Return (and Enter on the keypad) press the main button while it is enabled.
void InstallerWindow::bindReturnKey(QPushButton* button)
{
    for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
        // A shortcut applies to the whole window by default, so the key works while the focus is
        // in the location field too.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // With `button` as its context, the connection ends when the button is deleted, so the
        // captured pointer is not used after that.
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
}

// What a screen reader says about the controls whose pictures or markers carry the meaning.
void InstallerWindow::describeForAssistiveTechnology(const WindowControls& controls, QWidget* separator)
{
    setAccessibleInterface(this, new QAccessibleWidget(this, QAccessible::Window));
    controls.steps->setAccessibleName(stepStripAccessibleName(std::nullopt));
    controls.progress->setAccessibleName(WindowTexts::progressName);
    logoView->setAccessibleName(WindowTexts::logoName);
    setAccessibleInterface(logoView, new QAccessibleWidget(logoView, QAccessible::Graphic));
    setAccessibleInterface(separator, new QAccessibleWidget(separator, QAccessible::Separator));
    setAccessibleInterface(controls.progress, new AccessibleProgress(controls.progress));
    setAccessibleInterface(controls.status, new AccessibleStatus(controls.status, controls.detail));
    setAccessibleInterface(controls.location, new AccessibleLocation(controls.location));
    // The announcer speaks by sending a show event for this hidden widget, so its notification
    // role has to be in place before the first announcement.
    QWidget* announcement = statusAnnouncer->notification();
    setAccessibleInterface(announcement, new QAccessibleWidget(announcement, QAccessible::Notification));
}
