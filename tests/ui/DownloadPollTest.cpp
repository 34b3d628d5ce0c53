#include "tests/support/EventLoop.h"
#include "tests/support/QtPrinters.h"
#include "ui/InstallerDelegate.h"
#include "ui/InstallerWindow.h"
#include "ui/ProgressIndicator.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window's progress poll against a partial file whose size the test sets (sparse, so that
// the sizes of a real download cost no disk).
class DownloadPollTest : public testing::Test {
protected:
    DownloadPollTest() { delegate.applicationDidFinishLaunching(); }

    void resizePartialFile(qint64 size)
    {
        QFile file(partialPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(size));
    }

    QString detailText() const
    {
        return delegate.installerWindow()->findChild<QLabel*>(QStringLiteral("detail"))->text();
    }

    bool detailBecomes(const char* text)
    {
        return processEventsUntil([&] { return detailText() == QString::fromLatin1(text); });
    }

    ProgressIndicator* progress() const
    {
        return delegate.installerWindow()->findChild<ProgressIndicator*>(QStringLiteral("progress"));
    }

    QTemporaryDir folder;
    const QString partialPath = folder.filePath(QStringLiteral("a.zip.partial"));
    InstallerDelegate delegate;
};

TEST_F(DownloadPollTest, ShowsTheSizeOnDiskAndHoldsAt99UntilTheDownloadHasFinished)
{
    progress()->setIndeterminate(true);
    delegate.downloadStarted(partialPath, 104857600);

    ASSERT_TRUE(detailBecomes("0.0 / 100.0 MB")); // no file yet
    EXPECT_FALSE(progress()->isIndeterminate());
    EXPECT_EQ(progress()->doubleValue(), 0);

    resizePartialFile(52428800);
    ASSERT_TRUE(detailBecomes("50.0 / 100.0 MB"));
    EXPECT_EQ(progress()->doubleValue(), 50);

    resizePartialFile(104857600);
    ASSERT_TRUE(detailBecomes("100.0 / 100.0 MB"));
    EXPECT_EQ(progress()->doubleValue(), 99);

    delegate.downloadFinished();
    EXPECT_EQ(progress()->doubleValue(), 100);
    EXPECT_EQ(progress()->value(), 100);

    // The poll has stopped: several intervals later, a changed file shows nowhere.
    resizePartialFile(1048576);
    processEventsFor(1000);
    EXPECT_EQ(detailText(), QStringLiteral("100.0 / 100.0 MB"));
    EXPECT_EQ(progress()->doubleValue(), 100);
}

} // namespace
