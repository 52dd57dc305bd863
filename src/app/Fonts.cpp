/*
 * Makes sure the window's font can be found, loading font files into this process when the system
 * has none. Folders are tried in order until one makes the name resolve.
 */
#include "app/Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStandardPaths>

namespace app {

namespace {

const QString tahoma = QStringLiteral("Tahoma");

bool resolvesToTahoma()
{
    // Qt silently substitutes another family for a missing one. QFontInfo tells the family really
    // matched, where QFont would just repeat the name asked for.
    return QFontInfo(QFont(tahoma)).family() == tahoma;
}

} // namespace

QString provideTahoma()
{
    if (!resolvesToTahoma()) {
        QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"))};
        for (const QString& shared : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            folders << QDir(shared).filePath(QStringLiteral("wine/fonts"));
        for (const QString& folder : folders) {
            const QDir dir(folder);
            if (!dir.exists(QStringLiteral("tahoma.ttf")))
                continue;
            // The bold face is its own file; without it bold labels are
            // drawn by emboldening the regular one.
            for (const QString& file : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
                if (dir.exists(file))
                    QFontDatabase::addApplicationFont(dir.filePath(file));
            }
            // Checked again after loading, because a file that exists may still not supply the
            // family; the next folder then gets its turn.
            if (resolvesToTahoma())
                break;
        }
    }
    QFont font(tahoma);
    return QFontInfo(font).family();
}

} // namespace app
