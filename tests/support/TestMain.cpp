#include "ui/Translations.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test executable runs with a real application object on Qt's offscreen platform, set up
// as the installer sets up its own.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    loadChineseQtTranslations();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
