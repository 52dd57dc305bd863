#pragma once

#include "db/ConnectionSettings.h"

#include <QString>
#include <QStringList>

namespace app {

// Everything Peraluz needs to know about its two databases. The values come
// from peraluz.ini, in the executable's folder or wherever PERALUZ_CONFIG
// points; what the file leaves out keeps its default.
struct Settings {
    db::ConnectionSettings local;
    // Tried in turn until one is accepted.
    QStringList localPasswords;
    db::ConnectionSettings cloud;
    // Where sys.txt and banco.txt are looked for when the executable's folder
    // has none.
    QString configFolder;
    // The file the values came from, for messages; empty when there was none.
    QString source;

    static Settings defaults();
    // Reads the file named by PERALUZ_CONFIG, else peraluz.ini in exeFolder.
    static Settings load(const QString& exeFolder);
    static Settings loadFile(const QString& path);
};

// The first cloud setting that is missing, as "section/key"; empty when the
// cloud can be reached.
QString missingCloudSetting(const Settings& settings);

} // namespace app
