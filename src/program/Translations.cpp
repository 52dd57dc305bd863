/*
 * Sets the default locale, then installs the first qtbase translation that loads from the folders,
 * in their order. The locale stays Brazilian even when no translation is found and the result is
 * false.
 */
#include "program/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace program {

bool usePortuguese(QCoreApplication& application)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);

    const QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        // Owned by the application, so an installed translator lives as long as it does.
        auto* translator = new QTranslator(&application);
        if (translator->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace program
