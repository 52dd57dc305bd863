#pragma once

// A run without a window asked to stop from outside: systemd stopping the
// service (SIGTERM, then SIGKILL once its time is up), Ctrl+C at a prompt
// (SIGINT), or on Windows the console closed, the session ending, Ctrl+C or
// Ctrl+Break.

#include <QString>

namespace cycle {

// From here on a request to stop is only noted; the run sees it at its next
// look (`paradaPedida`), between two statements, and ends there as a closed
// window ends a job. A second request ends the process at once, as it would
// have ended without this: whatever it cuts short is one statement, which
// the server finishes or undoes, and the record of announcements in flight
// tells the next run what might be in the cloud already.
void anotarPedidosDeParada();

// Whether a stop has been asked for.
bool paradaPedida();

// Who asked, for the log: "SIGTERM", "SIGINT", "fim da tarefa".
QString quemPediuParada();

} // namespace cycle
