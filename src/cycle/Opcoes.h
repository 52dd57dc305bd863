#pragma once

// The command line of the runs without a window.

#include <QString>
#include <QStringList>

namespace cycle {

// How a run ends: --help and docs/OPERACAO.md list the same codes.
enum ExitCode : int {
    Done = 0,
    JobFailed = 1,
    BadArguments = 2,
    StartupFailed = 3,
    LocalUnreachable = 4,
    BadSettings = 5,
    GradesRefused = 6,
    SchoolBusy = 7,
    Interrupted = 8,
};

struct Opcoes {
    enum class Modo { Ajuda, Versao, Ciclo, Testar, Historico, Leituras, Saude, Aluno };
    Modo modo = Modo::Ciclo;
    QString ano; // empty: this year
    int espera = 60; // seconds to wait for another run of the school
    bool pausa = false;
    int linhas = 20; // runs listed by --historico
    int dias = 30; // days of announcements listed by --leituras
    QString aluno; // the student's code of --aluno
    QString csv; // --leituras --csv: the file the non-readers go to
};

// The options, or what is wrong with them.
struct LeituraDasOpcoes {
    Opcoes opcoes;
    QString problema; // empty when the command line is good
};

LeituraDasOpcoes lerOpcoes(const QStringList& arguments);

// The text of --help.
QString ajuda();

// Says what was wrong with the command line, then the usage, on standard
// error; returns BadArguments.
int argumentosInvalidos(const QString& problema);

} // namespace cycle
