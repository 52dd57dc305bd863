#pragma once

// Who read the announcements, on the console.

namespace cycle {

// peraluz --leituras: the announcements of the last `dias` days, newest
// first, one line each, from the school's own rows. Returns the exit code as
// --historico does: 0 when listed (or nothing to list), 4 when the local
// database cannot be reached, 5 when peraluz.ini cannot be read, 3 when
// sys.txt or banco.txt cannot, 1 when the server refuses the statement.
int listarLeituras(int dias);

} // namespace cycle
