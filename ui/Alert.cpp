/*
 * Builds a warning box, blocks in its event loop until it closes, and turns the clicked button's
 * position into a response code.
 */
#include "ui/Alert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

int runAlert(QWidget* parent, const QString& message, const QString& informative, const QStringList& buttons)
{
    QMessageBox alert(parent);
    alert.setObjectName(QStringLiteral("alert"));
    alert.setIcon(QMessageBox::Warning);
    // Both texts may quote something from outside, so neither is ever read as markup.
    alert.setTextFormat(Qt::PlainText);
    alert.setText(message);
    alert.setInformativeText(informative);
    // The box makes this label only when it is given informative text, so the search comes after
    // that call and may find nothing.
    if (auto* informativeLabel = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informativeLabel->setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> added;
    for (const QString& title : buttons)
        added.push_back(alert.addButton(title, QMessageBox::AcceptRole));
    if (added.empty())
        added.push_back(alert.addButton(QMessageBox::Ok));
    alert.setDefaultButton(added.front());
    alert.exec();
    for (std::size_t index = 0; index < added.size(); ++index)
        if (alert.clickedButton() == added[index])
            return alertFirstButtonReturn + int(index);
    // Reached when none of the added buttons was clicked; the answer is then that of the first,
    // which windowShouldClose() takes as keeping the installation going.
    return alertFirstButtonReturn;
}
