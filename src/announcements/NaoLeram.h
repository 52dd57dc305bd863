#pragma once

// Who has not read an announcement, for whoever follows it up: the reads
// summed by class, and the list of families to call (those who have not
// read it and those it could not reach, with no app), as the window prints
// it and as a spreadsheet opens it.

#include "announcements/Quadro.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
} // namespace db

namespace announcements {

// A class of the school year, for the board's filter: code 0 is every class.
struct Turma {
    qint64 codigo = 0;
    QString nome;
};

// The classes of the year, as COMUNICADOS lists them: " << TODAS >> " first,
// then by name. Raises db::Error.
std::vector<Turma> turmasDoAno(db::Connection& local, const QString& ano);
// The statement that reads them (codturmas, turma), for the window's lists
// that take a statement's text.
QString comandoDasTurmas(const QString& ano);

// One class's guardians' devices that an announcement reached, and how
// many of them read it.
struct ResumoDaTurma {
    QString turma; // "(sem turma)" for students with no class in the year
    int alunos = 0;
    int responsaveis = 0; // devices reached
    int lidos = 0;
    int percentual() const; // as LinhaDoQuadro::percentual()
};

// The announcement's rows summed by class, in the classes' order.
std::vector<ResumoDaTurma> resumoPorTurma(const std::vector<LeituraDoAluno>& leituras);

// The announcements of the last `dias` days summed by class: each device
// once per announcement. Raises db::Error.
std::vector<ResumoDaTurma> resumoPorTurmaNosDias(db::Connection& local, int dias, const FiltroDeTurma& filtro);

// The summary as a plain-text table for the console, a header line first.
QString tabelaPorTurma(const std::vector<ResumoDaTurma>& turmas);

// One family to call.
struct FamiliaAChamar {
    QDate data; // the announcement's
    QString comunicado;
    QString aluno;
    QString turma;
    QString responsavel;
    QString telefone;
    QString imei;
    QString situacao; // "NÃO LEU", "A ENVIAR" or "SEM APLICATIVO"
};

// The rows of `leituras` (those of `linha`) that no guardian read, in their order.
std::vector<FamiliaAChamar> quemNaoLeu(const LinhaDoQuadro& linha, const std::vector<LeituraDoAluno>& leituras);

// The students of the year (of one class, or all) with no filled slot: no
// announcement reaches them. Raises db::Error.
std::vector<FamiliaAChamar> semAplicativo(db::Connection& local, const FiltroDeTurma& filtro,
                                          const LinhaDoQuadro& linha);

// Those who have not read each announcement of the last `dias` days, newest
// first. Raises db::Error.
std::vector<FamiliaAChamar> quemNaoLeuNosDias(db::Connection& local, int dias, int acompanhados,
                                              const FiltroDeTurma& filtro);

// The list's columns, and each family's fields under them (dates as
// dd/mm/aaaa).
QStringList colunasDaLista();
QStringList camposDaFamilia(const FamiliaAChamar& familia);

// The list as a spreadsheet opens it (text::arquivoCsv()).
QByteArray listaEmCsv(const std::vector<FamiliaAChamar>& familias);

} // namespace announcements
