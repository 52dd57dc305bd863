#pragma once

// The runs' record, on the console.

#include <QString>

namespace db {
class Connection;
}

namespace cycle {

// peraluz --historico: the school's newest `linhas` runs, newest first, two
// lines each. Returns the exit code: 0 when listed (or nothing to list), 4
// when the local database cannot be reached, 5 when peraluz.ini cannot be
// read, 3 when sys.txt or banco.txt cannot, 1 when the server refuses the
// table.
int listarExecucoes(int linhas);

// "Última execução: 14/12 14:02, concluída (SECRETARIA, execução automática
// (--ciclo))", or why there is none to tell.
QString ultimaExecucao(db::Connection& local);

} // namespace cycle
