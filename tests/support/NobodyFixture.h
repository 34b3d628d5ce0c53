#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/types.h>

// The user that tests run the installer as when rights matter, and its group.
inline constexpr uid_t nobody = 65534;

// For a test run as root that runs the installer, or its helpers, as the user nobody: a
// temporary folder `root` that nobody may enter, and the test certificate authority readable by
// nobody's curl. Skips the test when it does not run as root, which ctest then reports.
class NobodyFixture : public testing::Test {
protected:
    void SetUp() final;

    // What a test adds to the set-up, once the folder and the authority are open to nobody.
    virtual void prepare() { }

    // A fresh folder `name` in `root`, owned by nobody: whatever stood there is removed first.
    QString nobodysFolder(const QString& name) const;

    // Lets other users read and enter `folder`.
    static void openToOthers(const QString& folder);

    QTemporaryDir root;
};
