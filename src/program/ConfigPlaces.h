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
//   sys.txt, banco.txt  ProgramData\Peraluz,         ProgramData\Peraluz,
//                       the program's folder,        the program's folder,
//                       configFolder                 configFolder unless it is
//                                                    C:\bkp
//
// A privileged run reads no file that anyone but the administrators and the
// system can change: C:\bkp is a folder any user may create, and whoever
// writes the settings of the hourly task run as SYSTEM chooses the servers
// that get both passwords. The management system writes its own files
// there, so a run of an ordinary user still reads C:\bkp, last, and says
// that it did and how to move the file into ProgramData\Peraluz.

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
    // A folder any user may create and write in (C:\bkp on Windows): read
    // last, only by a run that is not privileged, and with a warning;
    // empty elsewhere.
    QString openFolder;
    // Windows: the process runs as SYSTEM or elevated.
    bool privileged = false;

    // This process's places, with the built-in configFolder as fallback.
    static ConfigPlaces ofThisProcess(const QString& exeFolder);

    // The folders peraluz.ini is looked for in, in order.
    QStringList settingsFolders() const;
    // The folders sys.txt and banco.txt are looked for in, in order, with
    // `configFolder` as the settings give it.
    QStringList lineFileFolders(const QString& configFolder) const;

    // Whether a file found in folder is read only with a warning: the
    // folder is openFolder.
    bool warnedFolder(const QString& folder) const;
    // What a run says of a file it read from openFolder: which file, why it
    // should not be there, and how to move it into ProgramData; empty for
    // a file elsewhere.
    QString openFolderWarning(const QString& path) const;

    // Raises SettingsError when the run is privileged and someone other than
    // the administrators and the system can change the file (or replace it
    // in its folder).
    void requireTrusted(const QString& path) const;
};

// Why someone other than the administrators and the system could change the
// file or its folder ("Todos podem alterar o arquivo"); empty when nobody
// can, and always empty outside Windows.
QString untrustedBecause(const QString& path);

// The folders and files of this run's configuration that someone other
// than the administrators and the system can change, each as
// "C:\ProgramData\Peraluz: o dono da pasta é PC\aluno": the school's folder
// in ProgramData, the program's folder, and each of `files` that is there.
// Always empty outside Windows.
QStringList untrustedPlaces(const ConfigPlaces& places, const QStringList& files);

} // namespace program
