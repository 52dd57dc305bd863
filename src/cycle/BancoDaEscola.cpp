/*
 * Takes a read-only command through start-up: settings, the database's name, then the connection,
 * each failure ending it with its own code.
 */
#include "cycle/BancoDaEscola.h"

#include "cycle/Opcoes.h"

#include "db/Connection.h"
#include "program/Console.h"
#include "program/Dialogs.h"
#include "program/Environment.h"

#include <optional>

namespace cycle {

int conectarBancoDaEscola(db::Connection& local, int* diasDeLeitura, db::Connection* nuvem)
{
    program::ConsoleDialogs dialogs;
    std::optional<program::Environment> environment = program::Environment::ofThisProgram(dialogs);
    if (!environment)
        return BadSettings;
    // Filled before connecting, so it is set even when a later step fails.
    if (diasDeLeitura)
        *diasDeLeitura = environment->settings.diasDeLeitura;
    try {
        // Called only for what it throws: its result is dropped.
        program::localTarget(*environment);
    } catch (const std::exception& erro) {
        dialogs.error(QString(), QString::fromUtf8(erro.what()));
        return StartupFailed;
    }
    // Stands in when the caller wants no cloud, since configureConnections takes both connections;
    // it goes away on return.
    db::Connection semNuvem(QStringLiteral("ConexaoRemota"));
    program::configureConnections(local, nuvem ? *nuvem : semNuvem, *environment);
    QString falha;
    if (!program::connectLocal(local, *environment, &falha)) {
        program::printLines(stderr, program::localConnectionFailed(falha));
        return LocalUnreachable;
    }
    return Done;
}

} // namespace cycle
