/*
 * Takes start-up through a fixed order on the local database: connection, announcement columns,
 * program tables, history, school. Each step fills its own fields of Partida, so an early return
 * leaves the later ones at their defaults.
 */
#include "program/Partida.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "jobs/Historico.h"
#include "program/Dialogs.h"
#include "program/Environment.h"

namespace program {

Partida iniciar(db::Connection& local, const Environment& environment, Dialogs& dialogs, const OpcoesDaPartida& opcoes)
{
    Partida partida;
    QString failure;
    if (!connectLocal(local, environment, &failure)) {
        dialogs.warn(localConnectionFailed(failure));
        return partida;
    }
    partida.conectada = true;
    // Worked out again, because connectLocal() does not hand out the target it used.
    const LocalTarget target = localTarget(environment);
    partida.arquivosAvisados = target.warnedFiles;
    partida.avisos = target.warnings;

    db::Query qryEu(QStringLiteral("qryEu"), local);
    addAnnouncementColumns(qryEu);
    partida.tabelasProntas = prepareProgramTables(local, dialogs);
    // After this return semHistorico is empty only because the history was not tried.
    if (!partida.tabelasProntas && opcoes.pararSemTabelas)
        return partida;
    partida.semHistorico = jobs::prepararHistorico(local);
    // Also called when the tables are missing and the caller chose to go on.
    if (opcoes.preparada)
        opcoes.preparada();

    db::Query qryEmpresa(QStringLiteral("qryEmpresa"), local);
    qryEmpresa.setSql({QStringLiteral("select * from cadempresa")});
    qryEmpresa.open();
    partida.fantasia = qryEmpresa.fieldByName(QStringLiteral("fantasia")).asString();
    partida.cnpj = qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString();
    return partida;
}

} // namespace program
