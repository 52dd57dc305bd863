#pragma once

#include "db/ConnectionSettings.h"
#include "program/ConfigPlaces.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace program {

// Settings that cannot be right: the program must not start on them. The
// message names the file and, for each problem, the line, the key and the
// value (never a password's).
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// Everything Peraluz needs to know about its two databases. The values come
// from peraluz.ini: wherever PERALUZ_CONFIG points, else in the executable's
// folder, else in the fallback folder; what the file leaves out keeps its
// default.
struct Settings {
    db::ConnectionSettings local;
    // Tried in turn until one is accepted.
    QStringList localPasswords;
    db::ConnectionSettings cloud;
    // The days whose announcements' reads are still asked for: those queued
    // today and the days before it.
    int diasDeLeitura = 30;
    // Where sys.txt and banco.txt are looked for when the executable's folder
    // has none.
    QString configFolder;
    // The file the values came from, for messages; empty when there was none.
    QString source;

    bool operator==(const Settings&) const = default;

    static Settings defaults();
    // peraluz.ini in the executable's folder.
    static QString besideExecutable(const QString& exeFolder);
    // Reads the file named by PERALUZ_CONFIG, which must be there; else
    // peraluz.ini in exeFolder, else the one in fallbackFolder (where the
    // package installs it), when there is one. Throws SettingsError.
    static Settings load(const QString& exeFolder, const QString& fallbackFolder);
    // The same, with the built-in fallback folder (defaults().configFolder).
    static Settings load(const QString& exeFolder);
    // The same from the places given: PERALUZ_CONFIG, else the first
    // peraluz.ini of places.settingsFolders(). A privileged run refuses a
    // file that others than the administrators can change, and so a file
    // that it names (namedFiles()).
    static Settings load(const ConfigPlaces& places);
    // Reads the file at path. Throws SettingsError.
    static Settings loadFile(const QString& path);
};

// The files the settings name (the certificate authorities of tlsCa), as
// written; none when the keys are empty.
QStringList namedFiles(const Settings& settings);

// Every key peraluz.ini may hold, as "section/key", in the order the
// key table of docs/CONFIGURACAO.md and the installed example list them.
QStringList settingKeys();

// What the first line of a run says when the cloud is reached over the
// network without encryption (tls=não for a cloud on another machine), as
// "a conexão com a nuvem (nuvem.example) não é criptografada (tls=não)";
// empty otherwise.
QString plainTextCloud(const Settings& settings);

// The first cloud setting that is missing, as "section/key"; empty when the
// cloud can be reached.
QString missingCloudSetting(const Settings& settings);

} // namespace program
