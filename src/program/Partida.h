#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
} // namespace db

namespace program {

struct Environment;
class Dialogs;

// What start-up found.
struct Partida {
    // False when the school's database took none of the passwords: the
    // operator was warned, and nothing else was done.
    bool conectada = false;
    // False when the server refused the program's own tables: the operator
    // was warned, and the jobs that need them fail until they are there.
    bool tabelasProntas = false;
    // Why the runs' history cannot be kept; empty while it can.
    QString semHistorico;
    // What the window's header warns of: the files of the configuration
    // read from the folder any user may change, and what is said of each
    // (LocalTarget's warnedFiles and warnings).
    QStringList arquivosAvisados;
    QStringList avisos;
    // cadempresa's first row: the school's name and CNPJ as typed.
    QString fantasia;
    QString cnpj;
};

struct OpcoesDaPartida {
    // Ends start-up when the program's tables could not be made (a run that
    // nobody watches); the window goes on, and says so.
    bool pararSemTabelas = false;
    // Called once the database is prepared, before the school is read.
    std::function<void()> preparada;
};

// The steps every run of the program takes before its jobs, the window's
// and the unattended one's: connects to the school's database as the
// settings and sys.txt / banco.txt say, adds the columns the announcements'
// queue writes, makes or brings up to date the program's own tables and the
// runs' history, then reads the school. Raises what reading the school
// raises.
Partida iniciar(db::Connection& local, const Environment& environment, Dialogs& dialogs,
                const OpcoesDaPartida& opcoes = {});

} // namespace program
