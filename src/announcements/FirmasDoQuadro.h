#pragma once

// What tells the kept reading board's announcements apart from what the rows
// of cadcomunicado are now: for each date and text of the last days (an
// announcement's own rows, or a reminder's), the number of its rows and a
// sum of a checksum of each row's columns the board is made of, and the
// announcement they count for (its own, or the one a reminder reminds of).
// A grouped pass over the rows gives them all, with no index of ours on the
// management system's table; peraluz_quadro_firmas keeps them as they were
// when the board was kept.

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace db {
class Connection;
} // namespace db

namespace announcements {

// A date (yyyy-MM-dd) and the MD5 of a text, in hex ("-" for a NULL text).
using ChaveDoComunicado = std::pair<QString, QString>;

struct FirmaDoGrupo {
    ChaveDoComunicado dono;
    QString linhas;
    QString firma;
    std::optional<QString> texto; // read only where it is kept
};

using FirmasDoQuadro = std::map<ChaveDoComunicado, FirmaDoGrupo>;

// Each day of the last `dias` days, in one pass with nothing to compute per
// row but two checksums (no MD5 of each text): its rows' number and sums, and
// the reminders' links of that day. Only the days whose line changed are
// grouped by text. Kept as the lines of an empty MD5 (chave ''). Raises
// db::Error.
FirmasDoQuadro firmasDosDias(db::Connection& local, int dias);

// Each date and text's rows as they are now, of the days `dosDias` (all of
// the last `dias` days when none is given). Raises db::Error.
FirmasDoQuadro firmasDasLinhas(db::Connection& local, int dias, const std::set<QString>* dosDias);

// As kept with the board: the days' lines (chave '') and the dates and
// texts'. Raises db::Error.
FirmasDoQuadro firmasGuardadas(db::Connection& local);

// The days whose lines differ between the two.
std::set<QString> diasMudados(const FirmasDoQuadro& agora, const FirmasDoQuadro& guardadas);

// The announcements whose board is no longer as their rows: those of a date
// and text whose rows changed, appeared or are gone, under the announcement
// they counted for then and the one they count for now.
std::set<ChaveDoComunicado> comunicadosMudados(const FirmasDoQuadro& agora, const FirmasDoQuadro& guardadas);

// When the rows are seen: the server's clock, in seconds, and the reminders'
// links of the last `dias` days. Raises db::Error.
QString linhasVistasAgora(db::Connection& local, int dias);

// Whether the server knows of no write to cadcomunicado since the second
// before `vistas` (linhasVistasAgora()) and the links are as they were then:
// the days' rows are then as they were, with none of them read
// (information_schema's UPDATE_TIME, which InnoDB keeps until the server
// restarts). False where it does not know, or its clock went back since.
// Raises db::Error.
bool nadaEscritoDesde(db::Connection& local, int dias, const QString& vistas);

// Whether the server knows of a write to cadcomunicado in the second its
// clock is in. Raises db::Error.
bool escritasNesteSegundo(db::Connection& local);

// The classes of the year as cadmatricula has them, in one short question:
// the board's lines by class are made from them.
QString firmaDasMatriculas(db::Connection& local, const QString& ano);

} // namespace announcements
