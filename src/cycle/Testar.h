#pragma once

namespace cycle {

// peraluz --testar: reads the settings as a run does, connects to both
// databases and says, for each, where it went and with which values (and
// which file gave each), what the server is, whether the session is
// encrypted, and whether the user may do on each table what the jobs do
// there. Nothing is written: reads are tried with LIMIT 0, writes with
// EXPLAIN (which the server refuses as it would the statement), and what
// even EXPLAIN cannot try (creating the program's tables, adding the two
// columns) is looked up in the user's grants. Returns the exit code: 0 when
// a run has everything it needs, 4 when the local database cannot be
// reached, 5 when the settings cannot be read, 1 for anything else.
int testarConexoes();

} // namespace cycle
