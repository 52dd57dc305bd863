/*
 * Reads the school's recorded runs from the local database and turns them into console text, as a
 * list or as one line about the newest. Both forms go through jobs::ultimasExecucoes and take a
 * missing table for an empty record, not a failure. The list opens its own connection and answers
 * with an exit code, while the one-line form borrows the caller's connection and puts a database
 * error into the text it returns.
 */
#include "cycle/HistoricoNoConsole.h"

#include "cycle/BancoDaEscola.h"
#include "cycle/Opcoes.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Historico.h"
#include "program/Console.h"

namespace cycle {

namespace {

// A table that is not there yet: no run of this version has started.
constexpr unsigned semTabela = 1146;

QString semExecucoes()
{
    return QStringLiteral("nenhuma execução registrada (o histórico começa na primeira execução desta versão do"
                          " Peraluz)");
}

// "14/12/2026 14:02:03 até 14:02:41, SECRETARIA (usuário SYSTEM), execução
// automática (--ciclo)" and, below, how it ended and what each job did.
QString descrever(const jobs::ExecucaoRegistrada& execucao)
{
    QString quando = execucao.inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // A run with no recorded end shows its start alone. The end repeats the date only when the run
    // crossed midnight: 23:59:50 on 14/12 until 00:00:20 gives "até 15/12/... 00:00:20".
    if (execucao.fim.isValid()) {
        quando += QStringLiteral(" até ")
                + execucao.fim.toString(execucao.fim.date() == execucao.inicio.date()
                                            ? QStringLiteral("HH:mm:ss")
                                            : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    QString como = execucao.situacao();
    if (!execucao.motivo.isEmpty())
        como += QStringLiteral(": ") + execucao.motivo;
    const QString contagens = execucao.contagens();
    if (!contagens.isEmpty())
        como += QStringLiteral("; ") + contagens;
    // One call with five values fills the places in a single pass, so a "%1" inside a reason or a
    // machine name stays as it is. Chained calls would replace it.
    return QStringLiteral("%1, %2 (usuário %3), %4\n  %5\n")
        .arg(quando, execucao.maquina, execucao.usuario, execucao.origem, como);
}

} // namespace

QString ultimaExecucao(db::Connection& local)
{
    try {
        const std::vector<jobs::ExecucaoRegistrada> ultima = jobs::ultimasExecucoes(local, 1);
        if (ultima.empty())
            return QStringLiteral("Última execução: ") + semExecucoes();
        return QStringLiteral("Última execução: ") + ultima.front().descricao();
    } catch (const db::Error& erro) {
        if (erro.code() == semTabela)
            return QStringLiteral("Última execução: ") + semExecucoes();
        return QStringLiteral("Última execução: o histórico não pôde ser lido: ") + erro.message();
    }
}

int listarExecucoes(int linhas)
{
    db::Connection local(QStringLiteral("ConexaoLocal"));
    if (const int codigo = conectarBancoDaEscola(local); codigo != Done)
        return codigo;
    // Declared outside the try because a missing table leaves it empty and the code goes on, so
    // that case and a table without rows print the same line and both return Done.
    std::vector<jobs::ExecucaoRegistrada> execucoes;
    try {
        execucoes = jobs::ultimasExecucoes(local, linhas);
    } catch (const db::Error& erro) {
        if (erro.code() != semTabela) {
            program::printLines(stderr,
                                QStringLiteral("O histórico de execuções (tabela %1 do banco %2) não pôde ser lido: %3")
                                    .arg(jobs::tabelaDasExecucoes, local.settings().database, erro.message()));
            return JobFailed;
        }
    }
    QString texto =
        QStringLiteral("Execuções do Peraluz no banco %1, a mais recente primeiro:\n").arg(local.settings().database);
    if (execucoes.empty())
        texto += QStringLiteral("  ") + semExecucoes() + QLatin1Char('\n');
    for (const jobs::ExecucaoRegistrada& execucao : execucoes)
        texto += descrever(execucao);
    program::printText(stdout, program::visible(texto));
    return Done;
}

} // namespace cycle
