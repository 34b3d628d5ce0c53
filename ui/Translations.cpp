/*
 * Installs Qt's own Chinese texts on the application object, which owns the translator.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

void loadChineseQtTranslations()
{
    static bool loaded = false;
    // Raised before loading, so a failed load is not tried again.
    if (std::exchange(loaded, true))
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}
