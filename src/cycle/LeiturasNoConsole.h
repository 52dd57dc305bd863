#pragma once

// Who read the announcements, on the console.

#include <QString>

namespace cycle {

// peraluz --leituras: the announcements of the last `dias` days, newest
// first, one line each, from the school's own rows, then their reads by
// class in this year's classes. With `csv`, also writes there, for a
// spreadsheet, one line per announcement and guardian who has not read it.
// Returns the exit code as --historico does: 0 when listed (or nothing to
// list), 4 when the local database cannot be reached, 5 when peraluz.ini
// cannot be read, 3 when sys.txt or banco.txt cannot, 1 when the server
// refuses the statement or the file cannot be written.
int listarLeituras(int dias, const QString& csv = {});

} // namespace cycle
