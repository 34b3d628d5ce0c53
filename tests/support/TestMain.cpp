#include "ui/Translations.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The status of a run in which every test that ran passed but some were skipped, for lack of root
// or of the right to mount: ctest reports such a run as skipped, not passed (SKIP_RETURN_CODE).
constexpr int skippedStatus = 77;

// Every test executable runs with a real application object on Qt's offscreen platform, set up
// as the installer sets up its own.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installers that a test starts keep their single-instance files in a runtime folder of this
    // test program's own, so that test programs running side by side never meet there.
    const QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication application(argc, argv);
    loadChineseQtTranslations();
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (status == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return skippedStatus;
    return status;
}
