#pragma once

#include "program/Settings.h"

#include <QString>

#include <functional>
#include <optional>

namespace db {
class Connection;
class Query;
} // namespace db

namespace program {

class Dialogs;

// What a run of Peraluz is given from outside: its settings, where its
// message boxes go, and its ties to the program around it.
struct Environment {
    Settings settings = Settings::defaults();
    Dialogs* dialogs = nullptr;
    // The running executable: its folder holds sys.txt and banco.txt,
    // its date goes into the title.
    QString exePath;
    // Where the files of the configuration are looked for, besides the
    // executable's folder, and whether this run may trust only files the
    // administrators alone can change.
    ConfigPlaces places;
    // Whether the desktop has a notification area to minimise into.
    bool trayAvailable = true;
    // Asks the program to end once control is back in its event loop.
    std::function<void()> terminate;
    // A blocking pause of the unattended cycle, in milliseconds.
    std::function<void(int)> pause;
    // Where the program keeps what must outlive a run: the record of the
    // announcements on their way to the cloud. Empty: the system's data
    // folder for this program.
    QString dataFolder;

    // The running program's: its executable, and the settings found
    // beside it (or where PERALUZ_CONFIG points). Settings that cannot be
    // right are shown as an error through `dialogs`, and give nothing.
    static std::optional<Environment> ofThisProgram(Dialogs& dialogs);
};

// The application's title: the executable's name up to its first dot, every
// letter after the first in lower case.
QString applicationTitle(const QString& exePath);

// Where the client library finds its login plugins (MySQL 8's
// caching_sha2_password, MariaDB's ed25519). On Windows, the "plugin" folder
// beside the program, never along the DLL search path; elsewhere empty: where
// the system's library keeps them.
QString clientPluginFolder();

// The two connections as the settings describe them. The cloud refuses to
// connect while a setting it needs is missing, naming it.
void configureConnections(db::Connection& local, db::Connection& cloud, const Environment& environment);

// The school's server and database a run connects to, and where each came
// from ("de /etc/peraluz/sys.txt", "valor padrão"). Reads sys.txt and
// banco.txt: raises as connectLocal() does when one cannot be read or, in a
// privileged run, trusted.
struct LocalTarget {
    QString server;
    QString serverFrom;
    QString database;
    QString databaseFrom;
    // peraluz.ini's own: the port, the user and the passwords.
    QString settingsFrom;
    // Every file of the configuration the run reads: peraluz.ini, sys.txt,
    // banco.txt and the files the settings name, where there are such.
    QStringList files;
    // Those of them read from the folder any user may change (C:\bkp), and
    // for each what a run says: why, and how to move it into ProgramData.
    QStringList warnedFiles;
    QStringList warnings;
};
LocalTarget localTarget(const Environment& environment);

// Connects to the local database: sys.txt and banco.txt, where found, name
// its server and database; each of the settings' passwords is tried in turn.
// False when none was accepted; `failure` then tells the server, port,
// database and user tried, which file gave each, and the server's own
// message (never a password).
bool connectLocal(db::Connection& local, const Environment& environment, QString* failure = nullptr);

// What the window and a run say when the local database cannot be reached.
QString localConnectionFailed(const QString& failure);

// Adds to the local announcements the columns the queue writes, on the first
// start-up; already there afterwards.
void addAnnouncementColumns(db::Query& query);

// Makes or brings up to date the program's own tables in the school's
// database. A server that refuses is told through `dialogs` as a warning:
// the jobs that need them fail until they are there. False then.
bool prepareProgramTables(db::Connection& local, Dialogs& dialogs);

} // namespace program
