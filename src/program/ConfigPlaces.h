#pragma once

// Where the files of the configuration (peraluz.ini, sys.txt, banco.txt) are
// looked for, and how far they are trusted.
//
//   file                window, and any run          run as SYSTEM or elevated
//                       of an ordinary user          (Windows)
//   peraluz.ini         PERALUZ_CONFIG,              PERALUZ_CONFIG,
//                       ProgramData\Peraluz,         ProgramData\Peraluz,
//                       the program's folder,        the program's folder
//                       configFolder's default
//   sys.txt, banco.txt  the program's folder,        the program's folder,
//                       configFolder,                ProgramData\Peraluz,
//                       ProgramData\Peraluz          configFolder unless it is
//                                                    C:\bkp
//
// A privileged run reads no file that anyone but the administrators and the
// system can change: C:\bkp is a folder any user may create, and whoever
// writes the settings of the hourly task run as SYSTEM chooses the servers
// that get both passwords.

#include <QString>
#include <QStringList>

namespace program {

struct ConfigPlaces {
    // The running executable's folder.
    QString exeFolder;
    // %ProgramData%\Peraluz on Windows, where the installer keeps the
    // school's files; empty elsewhere.
    QString programData;
    // Where peraluz.ini is looked for last (the built-in configFolder).
    QString fallbackFolder;
    // Windows: the process runs as SYSTEM or elevated.
    bool privileged = false;

    // This process's places, with the built-in configFolder as fallback.
    static ConfigPlaces ofThisProcess(const QString& exeFolder);

    // The folders peraluz.ini is looked for in, in order.
    QStringList settingsFolders() const;
    // The folders sys.txt and banco.txt are looked for in, in order, with
    // `configFolder` as the settings give it.
    QStringList lineFileFolders(const QString& configFolder) const;

    // Raises SettingsError when the run is privileged and someone other than
    // the administrators and the system can change the file (or replace it
    // in its folder).
    void requireTrusted(const QString& path) const;
};

// Why someone other than the administrators and the system could change the
// file or its folder ("Todos podem alterar o arquivo"); empty when nobody
// can, and always empty outside Windows.
QString untrustedBecause(const QString& path);

} // namespace program
