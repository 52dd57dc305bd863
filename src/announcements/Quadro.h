#pragma once

// Who read the announcements: the school's own rows of cadcomunicado, one
// per student and guardian's device, carry the date and time each guardian's
// app read them (DtLido, HrLido) once the reading has come back from the
// cloud. Here they are summed up, one line per announcement, and listed
// student by student; only the local database is read.

#include "db/Column.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace db {
class Connection;
class ResultSet;
} // namespace db

namespace announcements {

// The days the window's tab covers, and --leituras unless told otherwise.
constexpr int diasDoQuadro = 30;

// One announcement: the rows of one text, byte for byte, queued on one date,
// and the rows of its reminders (peraluz_lembretes), which are not
// announcements of their own. A guardian's device counts once, reached or
// read by the announcement or by a reminder.
struct LinhaDoQuadro {
    QString texto;
    QDate data;
    QTime hora; // the first row's: when the operator sent it
    // MD5 of the text as the table stores it, in hex; none for a NULL text.
    // With the date, it finds the announcement's rows again.
    std::optional<QByteArray> chave;
    int alunos = 0; // distinct students
    int aparelhos = 0; // rows already in the cloud: the devices it reached
    int lidos = 0; // of those, the rows a guardian read
    int pendentes = 0; // rows still waiting to be sent
    int lembretes = 0; // rows of its reminders, sent or not
    // Queued within the days whose reads are still asked for: false when
    // those who have not read it may have read it since.
    bool acompanhada = true;
    // Read from the board kept in peraluz_quadro, whose devices
    // leiturasDoComunicado() then reads from peraluz_quadro_leituras.
    bool guardada = false;

    // Read out of reached, rounded down (100 only when every device read
    // it); 0 when none was reached yet.
    int percentual() const;
};

// One row of an announcement: a student and one guardian's device, the
// announcement's row and its reminders' to that device taken together.
struct LeituraDoAluno {
    QString codcli;
    QString aluno; // empty when the student is no longer in cadcliente
    QString responsavel; // "PAI", "MÃE", "RESPONSÁVEL", or empty
    QString imei;
    bool enviado = false; // one of its rows reached the device
    bool aEnviar = false; // one of its rows is still to be sent
    QDate lidoEm; // invalid while unread; the first read
    QTime hora;
    QString turma; // the student's class in the school year asked for; empty when none
    QString telefone; // the guardian's phone, as the school wrote it
    // The student's slots as they are now (IMEIPai, IMEIMae, IMEIResponsavel).
    std::array<QString, 3> slotsAtuais;

    bool lido() const { return enviado && lidoEm.isValid(); }
};

// The students the board looks at: every one (codturma 0) or those of one
// class in the school year `ano`, which also names each student's class.
struct FiltroDeTurma {
    QString ano;
    qint64 codturma = 0;
};

// A statement and the values bound to its "?" placeholders.
struct ComandoDoQuadro {
    QString texto;
    std::vector<db::Cell> parametros;
};

// The announcements of the last `dias` days (today and the days before it,
// by the local server's date), newest first; those of the last
// `acompanhados` days are the ones whose reads are still asked for.
ComandoDoQuadro comandoDoQuadro(int dias, int acompanhados = diasDoQuadro, const FiltroDeTurma& filtro = {},
                                bool comLembretes = true);

// The rows of one announcement: unread first, then by the time they were
// read, then by the student's name.
ComandoDoQuadro comandoDasLeituras(const LinhaDoQuadro& linha, const FiltroDeTurma& filtro = {},
                                   bool comLembretes = true);

// The rows of every announcement of the last `dias` days, as above.
ComandoDoQuadro comandoDasLeiturasDosDias(int dias, const FiltroDeTurma& filtro = {}, bool comLembretes = true);

// Which guardian the device is, by the student's slots: the first that holds
// this very IMEI.
QString responsavelDoAparelho(const QString& imei, const QString& imeiPai, const QString& imeiMae,
                              const QString& imeiResponsavel);

// Run them over the local database; without peraluz_lembretes (a user who
// may not create it), every announcement stands alone. The board comes from
// peraluz_quadro while it is as the rows are (QuadroGuardado.h). Raise
// db::Error.
std::vector<LinhaDoQuadro> quadroDeLeituras(db::Connection& local, int dias = diasDoQuadro,
                                            int acompanhados = diasDoQuadro, const FiltroDeTurma& filtro = {});
// Summed from the rows, whatever is kept.
std::vector<LinhaDoQuadro> quadroSomado(db::Connection& local, int dias, int acompanhados, const FiltroDeTurma& filtro);
// The board's lines from a question whose first ten columns are the
// summed board's (text, date, time, key, students, devices, read, to send,
// followed, reminders), as the summed and the kept board both ask.
std::vector<LinhaDoQuadro> linhasDoQuadro(const db::ResultSet& resultado);
std::vector<LeituraDoAluno> leiturasDoComunicado(db::Connection& local, const LinhaDoQuadro& linha,
                                                 const FiltroDeTurma& filtro = {});
// Those of every announcement of the last `dias` days in one reading, by
// announcement (its date and LinhaDoQuadro::chave, empty for a NULL text).
std::map<std::pair<QDate, QByteArray>, std::vector<LeituraDoAluno>> leiturasDosDias(db::Connection& local, int dias,
                                                                                    const FiltroDeTurma& filtro = {});

// "85%".
QString textoDoPercentual(int percentual);

// The lines as a plain-text table, a header line first, for the console.
// An announcement whose reads are no longer asked for has "*" after its
// percentage, and a line after the table says why (`acompanhados`, the days
// they are asked for).
QString tabelaDoQuadro(const std::vector<LinhaDoQuadro>& linhas, int acompanhados = diasDoQuadro);

// What the "*" of tabelaDoQuadro() means, and the title the window's lower
// list gets for such an announcement.
QString leiturasNaoAcompanhadas(int acompanhados);

} // namespace announcements
