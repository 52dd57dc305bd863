/*
 * Connects a command to the school's database in three steps: settings, target, connection. Each
 * failure returns its own exit code, and the later steps are skipped.
 */
#include "cycle/BancoDaEscola.h"

#include "cycle/Opcoes.h"

#include "app/Console.h"
#include "app/Dialogs.h"
#include "app/Environment.h"
#include "db/Connection.h"

#include <optional>

namespace cycle {

int conectarBancoDaEscola(db::Connection& local)
{
    app::ConsoleDialogs dialogs;
    std::optional<app::Environment> environment = app::Environment::ofThisProgram(dialogs);
    if (!environment)
        return BadSettings;
    try {
        // Called only for the exception it raises when the target cannot be read; the result is
        // dropped.
        app::localTarget(*environment);
    } catch (const std::exception& erro) {
        dialogs.error(QString(), QString::fromUtf8(erro.what()));
        return StartupFailed;
    }
    // configureConnections() sets up both connections together, so the cloud's is created too,
    // though nothing here opens it.
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    app::configureConnections(local, nuvem, *environment);
    QString falha;
    if (!app::connectLocal(local, *environment, &falha)) {
        app::printLines(stderr, app::localConnectionFailed(falha));
        return LocalUnreachable;
    }
    return Done;
}

} // namespace cycle
