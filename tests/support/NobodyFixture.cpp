/*
 * Prepares files that a root test shares with processes run as nobody: SetUp widens the
 * permissions, then calls the test's own prepare step.
 */
#include "tests/support/NobodyFixture.h"

#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

void NobodyFixture::SetUp()
{
    // The skip returns from SetUp, so prepare does not run without root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as the user nobody";
    ASSERT_TRUE(root.isValid());
    // QTemporaryDir creates its folder for the owner alone, which would keep nobody out.
    openToOthers(root.path());
    const QString authority = TestCertificates::shared().authorityPath();
    openToOthers(QFileInfo(authority).path());
    ASSERT_TRUE(QFile::setPermissions(authority, QFile::permissions(authority) | QFile::ReadOther));
    prepare();
}

QString NobodyFixture::nobodysFolder(const QString& name) const
{
    const QString path = root.filePath(name);
    EXPECT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(QDir().mkpath(path));
    // The number serves as both user and group id.
    EXPECT_EQ(chown(QFile::encodeName(path).constData(), nobody, nobody), 0) << path.toStdString();
    return path;
}

void NobodyFixture::openToOthers(const QString& folder)
{
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther);
}
