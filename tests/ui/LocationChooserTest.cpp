/*
 * Opens the folder chooser from the window's browse button and checks the destination that follows
 * from picking a folder or cancelling. browse() queues the answer before it clicks, because the
 * click returns only once the modal chooser has closed; the answer runs in the chooser's event
 * loop and notes what was shown in SeenChooser.
 */
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct SeenChooser {
    QString startFolder;
    QString acceptText;
    bool foldersOnly = false;
};

// Answers the next folder chooser: picks `folder` and confirms, or cancels when it is empty.
void answerNextChooser(const QString& folder, SeenChooser& seen)
{
    QTimer::singleShot(0, [folder, &seen] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) {
            // No chooser is up yet, so try again on a later pass of the event loop.
            answerNextChooser(folder, seen);
            return;
        }
        // Read before setDirectory() below, which would replace the starting folder.
        seen.startFolder = chooser->directory().absolutePath();
        seen.acceptText = chooser->labelText(QFileDialog::Accept);
        seen.foldersOnly = chooser->fileMode() == QFileDialog::Directory;
        if (folder.isEmpty()) {
            chooser->reject();
            return;
        }
        // home/Tools is picked as the entry Tools inside home, not by entering it.
        chooser->setDirectory(QFileInfo(folder).path());
        chooser->selectFile(QFileInfo(folder).fileName());
        // QFileDialog::accept() is protected; through QDialog the same virtual method is public.
        static_cast<QDialog*>(chooser)->accept(); // as the confirming button does
    });
}

class LocationChooser : public WindowFixture {
protected:
    LocationChooser()
    {
        for (const char* name : { "Tools", "MIRVA" })
            QDir(home.path()).mkdir(QString::fromLatin1(name));
    }

    QString browse(const QString& folder)
    {
        answerNextChooser(folder, seen);
        control<QPushButton>("browse")->click();
        return control<QLineEdit>("location")->text();
    }

    SeenChooser seen;
};

TEST_F(LocationChooser, OpensAtTheDestinationAndAppendsMirvaToTheChosenFolder)
{
    const QString tools = home.filePath(QStringLiteral("Tools"));
    EXPECT_EQ(browse(tools), tools + QStringLiteral("/mirva"));
    EXPECT_EQ(delegate.destinationFolder(), tools + QStringLiteral("/mirva"));
    EXPECT_EQ(seen.acceptText, QStringLiteral("选择安装位置"));
    EXPECT_TRUE(seen.foldersOnly);

    // The next chooser opens at the destination, not at what is typed in the field.
    QDir(tools).mkdir(QStringLiteral("mirva"));
    control<QLineEdit>("location")->setText(QStringLiteral("/elsewhere"));
    const QString named = home.filePath(QStringLiteral("MIRVA"));
    // The name matches without regard to case, so home/MIRVA stays as it is instead of becoming
    // home/MIRVA/mirva.
    EXPECT_EQ(browse(named), named);
    EXPECT_EQ(seen.startFolder, tools + QStringLiteral("/mirva"));
}

TEST_F(LocationChooser, CancelKeepsWhatWasTyped)
{
    control<QLineEdit>("location")->setText(QStringLiteral("/typed/by/hand"));
    EXPECT_EQ(browse(QString()), QStringLiteral("/typed/by/hand"));
    // Text in the field alone leaves the destination at its default.
    EXPECT_EQ(delegate.destinationFolder(), QStringLiteral("/Applications/mirva"));
}

} // namespace
