#pragma once

// The publishing jobs done the way they were first written: one statement,
// and one round trip, per row. They are what the benchmarks measure the
// program against, and what the equivalence tests compare its results with;
// the program itself no longer runs them. The grade and announcement uploads
// build their statements and read their values here, by rules of their own
// (Regras.h), never with the program's builders: a fault in those shows up as
// a difference instead of passing on both sides.

#include "db/Connection.h"

#include <QString>
#include <QStringList>

#include <cstddef>

namespace reference {

// Each job stops after `limite` rows (devices, announcements, grades), so
// that a benchmark can time a sample of a run that would take too long.
constexpr std::size_t semLimite = static_cast<std::size_t>(-1);

// Every device's IMEI into the first matching student of each guardian:
// three matching statements per device and one update per slot written.
// Returns the devices done.
std::size_t aplicarTelefones(db::Connection& local, db::Connection& cloud, const QString& ano,
                             std::size_t limite = semLimite);

// Every pending announcement: one cloud INSERT and one local UPDATE per row.
// Returns the rows done.
std::size_t enviarMensagens(db::Connection& local, db::Connection& cloud, std::size_t limite = semLimite);

// The school's grades: one cloud INSERT per extracted row. Returns the error
// list as the window shows it; `feitas` gets the rows done.
QString enviarNotas(db::Connection& local, db::Connection& cloud, const QString& ano, std::size_t limite = semLimite,
                    std::size_t* feitas = nullptr);

} // namespace reference
