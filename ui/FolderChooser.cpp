#include "ui/FolderChooser.h"

#include <QFileDialog>

std::optional<QString> chooseFolder(QWidget* parent, const QString& startFolder, const QString& acceptText)
{
    // Qt's own chooser, so that it looks and reads the same on every desktop.
    QFileDialog chooser(parent);
    chooser.setObjectName(QStringLiteral("folderChooser"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setDirectory(startFolder);
    chooser.setLabelText(QFileDialog::Accept, acceptText);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return chooser.selectedFiles().constFirst();
}
