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

namespace announcements {

// Makes peraluz_quadro again from cadcomunicado: the last `dias` days, each
// student in their class of the year `ano`. In one transaction: a reader
// finds the board before or after. Raises db::Error.
void guardarQuadro(db::Connection& local, const QString& ano, int dias = diasDoQuadro);

// The same, where a failure must not stop the caller (a user without rights
// on the table): the board is then read from cadcomunicado, as kept boards
// that may be out of date are left unread. Returns the failure, or empty.
QString guardarQuadroSeDer(db::Connection& local, const QString& ano, int dias = diasDoQuadro);

// The board as kept, of one class or all; none when there is none to read:
// never made, made for another year or other days, or the rows of
// cadcomunicado changed since (counted in one pass: the rows, the sent, the
// read, the newest), or the table is not there.
std::optional<std::vector<LinhaDoQuadro>> quadroGuardado(db::Connection& local, int dias, int acompanhados,
                                                         const FiltroDeTurma& filtro);

} // namespace announcements
