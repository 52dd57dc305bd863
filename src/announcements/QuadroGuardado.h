#pragma once

// The reading board kept in peraluz_quadro: each announcement's line of the
// last days, class by class, as quadroDeLeituras() would read it from
// cadcomunicado. Reading it takes a few milliseconds where summing the
// school's rows (hundreds of thousands in a large school, and no index of
// ours on the management system's table) takes seconds. Each run makes it
// again once the upload has marked its rows and the read dates have come
// back, so it is as the rows were then; the window runs the announcements'
// job after every queueing, and with it this.

#include "announcements/Quadro.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class Connection;
} // namespace db

namespace jobs {
class Andamento;
} // namespace jobs

namespace announcements {

// Makes peraluz_quadro as cadcomunicado is now: the last `dias` days, each
// student in their class of the year `ano`. Only the announcements whose rows
// changed since it was kept (FirmasDoQuadro.h) are read again, and every
// announcement's lines by class where the classes of the year changed; all
// of it where it was made for other days or another year, or never. An hour
// with nothing new costs one pass over the rows. In one transaction: a reader
// finds the board before or after. The window's events are handled after
// each pass (`andamento`), which raises what ends the job. Raises db::Error.
void guardarQuadro(db::Connection& local, const QString& ano, int dias = diasDoQuadro,
                   jobs::Andamento* andamento = nullptr);

// The same, where a failure must not stop the caller (a user without rights
// on the table): the board is then read from cadcomunicado, as kept boards
// that may be out of date are left unread. Returns the failure, or empty.
QString guardarQuadroSeDer(db::Connection& local, const QString& ano, int dias = diasDoQuadro,
                           jobs::Andamento* andamento = nullptr);

// The board as kept, of one class or all; none when there is none to read:
// never made, made for another year, other days or other classes, or the
// rows of a date and text of cadcomunicado changed since (one grouped pass),
// or the tables are not there.
std::optional<std::vector<LinhaDoQuadro>> quadroGuardado(db::Connection& local, int dias, int acompanhados,
                                                         const FiltroDeTurma& filtro);

// The check the LEITURAS tab makes as it opens: the board was made for these
// days and the year's classes as cadmatricula has them, and either the server
// knows of no write to cadcomunicado since the second the last run saw its
// rows (information_schema's UPDATE_TIME; no row is read) and the reminders'
// links are as they were, or, where it does not know or there was one, the
// days' rows are as the run's fingerprints (one pass, FirmasDoQuadro.h).
// False where the tables are not there. Raises db::Error.
bool quadroEmDiaParaAba(db::Connection& local, const QString& ano, int dias);

// The board the tab shows: the kept one where quadroEmDiaParaAba() trusts
// it, else made again here (guardarQuadroSeDer) and read, else summed from
// the rows. `conferido`: the tab trusted it already as it opened (a class
// chosen since): the kept board is read where it is still made for these
// days and the year's classes as they are, with no pass over the rows.
// Raises db::Error.
std::vector<LinhaDoQuadro> quadroDaAba(db::Connection& local, int dias, int acompanhados, const FiltroDeTurma& filtro,
                                       bool conferido);

} // namespace announcements
