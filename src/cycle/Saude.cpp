/*
 * Judges the recorded runs of the school's database and boils them down to one printed line and a
 * code. mostrarSaude() drives it: it connects, asks the server for its time, reads the latest runs
 * and passes both to avaliarSaude(), which touches no database itself. Whatever keeps the record
 * from being read goes to saudeDesconhecida() instead. Both paths end in veredito(), which builds
 * the line, so its form is kept in one place.
 */
#include "cycle/Saude.h"

#include "cycle/BancoDaEscola.h"
#include "cycle/Opcoes.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/ResultSet.h"
#include "program/Console.h"

namespace cycle {

namespace {

// A table that is not there yet: no run of this version has started.
constexpr unsigned semTabela = 1146;
// Enough to find the last run that ended well behind the failures that count.
constexpr int lidas = 20;

QString palavra(Estado estado)
{
    switch (estado) {
    case Estado::Ok:
        return QStringLiteral("OK");
    case Estado::Alerta:
        return QStringLiteral("WARNING");
    case Estado::Critico:
        return QStringLiteral("CRITICAL");
    case Estado::Desconhecido:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

// One line, as the tools take it: what follows a "|" would be read as
// measurements, and a line break would end the line the tools show.
Saude veredito(Estado estado, const QString& texto)
{
    QString linha = program::visible(texto);
    linha.replace(QLatin1Char('\n'), QLatin1Char(' '));
    linha.replace(QLatin1Char('\t'), QLatin1Char(' '));
    linha.replace(QLatin1Char('|'), QLatin1Char('/'));
    // Both values go into a single arg() call, so a "%1" inside an error message stays as text and
    // is not filled in.
    return {estado, QStringLiteral("PERALUZ %1 - %2").arg(palavra(estado), linha.simplified())};
}

// "03/01 10:02, falhou na publicação das notas (SECRETARIA, execução
// automática (--ciclo)): Can't connect to server".
QString falha(const jobs::ExecucaoRegistrada& execucao)
{
    QString texto = execucao.descricao();
    // Without a reason the description stands alone, with no ": " left hanging at its end.
    if (!execucao.motivo.isEmpty())
        texto += QStringLiteral(": ") + execucao.motivo;
    return texto;
}

QDateTime fimDa(const jobs::ExecucaoRegistrada& execucao)
{
    // A run recorded without a valid end is dated by its start, so that the time since it can
    // still be measured.
    return execucao.fim.isValid() ? execucao.fim : execucao.inicio;
}

} // namespace

Saude saudeDesconhecida(const QString& motivo)
{
    return veredito(Estado::Desconhecido, motivo);
}

Saude avaliarSaude(const std::vector<jobs::ExecucaoRegistrada>& execucoes, const QDateTime& agora)
{
    // Only the failures newer than the newest good run are counted. For the list running, failed,
    // failed, good, failed, `seguidas` ends at 2, `ultimaFalha` is the second entry and
    // `ultimaBoa` the fourth.
    int seguidas = 0;
    bool contando = true;
    const jobs::ExecucaoRegistrada* ultimaFalha = nullptr;
    const jobs::ExecucaoRegistrada* ultimaBoa = nullptr;
    for (const jobs::ExecucaoRegistrada& execucao : execucoes) {
        // Skipped before `contando` is touched: a run still going neither adds to the streak of
        // failures nor ends it.
        if (execucao.emAndamento)
            continue;
        if (execucao.terminouBem()) {
            contando = false;
            // The list comes newest first, so the first one met is the latest and must not be
            // replaced.
            if (!ultimaBoa)
                ultimaBoa = &execucao;
        } else {
            if (contando)
                ++seguidas;
            if (!ultimaFalha)
                ultimaFalha = &execucao;
        }
    }
    const QString aUltimaFalha = ultimaFalha ? QStringLiteral("; a última falha: ") + falha(*ultimaFalha) : QString();

    // Also reached when every run read is still going. Past this point the list has at least one
    // run, which back() below needs.
    if (!ultimaBoa && !ultimaFalha) {
        return veredito(Estado::Critico,
                        QStringLiteral("nenhuma execução registrada no banco da escola: a execução de hora em hora "
                                       "não está rodando"));
    }
    // Tested before the clock: three quick failures are critical even when a good run ended within
    // the last three hours.
    if (seguidas >= falhasCriticas) {
        return veredito(Estado::Critico,
                        QStringLiteral("as últimas %1 execuções falharam").arg(seguidas) + aUltimaFalha);
    }
    // Without a run that ended well among those read, the clock runs from
    // the oldest of them: a first run that failed is a warning, as any.
    const QDateTime desde = ultimaBoa ? fimDa(*ultimaBoa) : execucoes.back().inicio;
    // Exactly 10800 seconds still passes; 10801 is critical.
    if (desde.secsTo(agora) > horasSemConcluir * 3600) {
        return veredito(Estado::Critico,
                        QStringLiteral("nenhuma execução terminou bem nas últimas %1 horas").arg(horasSemConcluir)
                            + (ultimaBoa ? QStringLiteral(" (a última: %1)").arg(ultimaBoa->descricao()) : QString())
                            + aUltimaFalha);
    }
    // A streak above zero means `ultimaFalha` is set. With no streak, the newest finished run
    // ended well, so the last return can rely on `ultimaBoa`.
    if (seguidas > 0) {
        return veredito(
            Estado::Alerta,
            QStringLiteral("%1 execução(ões) seguida(s) com falha: %2").arg(seguidas).arg(falha(*ultimaFalha))
                + (ultimaBoa ? QStringLiteral("; a última que terminou bem: %1")
                                   .arg(ultimaBoa->inicio.toString(QStringLiteral("dd/MM HH:mm")))
                             : QString()));
    }
    return veredito(Estado::Ok, QStringLiteral("última execução: ") + ultimaBoa->descricao());
}

int mostrarSaude()
{
    Saude saude;
    db::Connection local(QStringLiteral("ConexaoLocal"));
    switch (conectarBancoDaEscola(local)) {
    case Done:
        try {
            // Written as ISO text by the server so that Qt::ISODate can read it back.
            const db::ResultSet agora = local.query(QStringLiteral("SELECT DATE_FORMAT(NOW(), '%Y-%m-%dT%H:%i:%s')"));
            const QDateTime noServidor = QDateTime::fromString(
                QString::fromLatin1(agora.value(0, 0).value_or(QByteArrayView()).toByteArray()), Qt::ISODate);
            std::vector<jobs::ExecucaoRegistrada> execucoes;
            try {
                execucoes = jobs::ultimasExecucoes(local, lidas);
            } catch (const db::Error& erro) {
                // A missing table leaves the list empty, which avaliarSaude() reports as critical;
                // any other error goes on to the outer catch and becomes unknown.
                if (erro.code() != semTabela)
                    throw;
            }
            saude = avaliarSaude(execucoes, noServidor);
        } catch (const db::Error& erro) {
            saude = saudeDesconhecida(QStringLiteral("o histórico de execuções (tabela %1 do banco %2) não pôde ser "
                                                     "lido: %3")
                                          .arg(jobs::tabelaDasExecucoes, local.settings().database, erro.message()));
        }
        break;
    case LocalUnreachable:
        saude = saudeDesconhecida(QStringLiteral("não foi possível conectar ao banco local"));
        break;
    case BadSettings:
        saude = saudeDesconhecida(QStringLiteral("peraluz.ini com erro ou ilegível"));
        break;
    default:
        saude = saudeDesconhecida(QStringLiteral("sys.txt ou banco.txt ilegível"));
        break;
    }
    program::printText(stdout, saude.linha + QLatin1Char('\n'));
    // The enum's numbers are the exit codes, so changing them changes what the monitoring tool
    // sees.
    return static_cast<int>(saude.estado);
}

} // namespace cycle
