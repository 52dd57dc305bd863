/*
 * Keeps a record of each run in the school's own database and reads it back as text for people. An
 * Execucao inserts its row when it is built, updates it through the lock's session as the jobs
 * report, and closes it with one of three endings, the destructor standing in when none was
 * called. A copy of the row is kept in memory beside it, so the run can be described even when the
 * server refused the writes. The slots' changes go to a second table, tied to the run by its key.
 * The reading side loads the newest runs, works out which still hold the lock, and counts each
 * one's changes.
 */
#include "jobs/Historico.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Trava.h"

#include <QHash>
#include <QSysInfo>

namespace jobs {

namespace {

// Runs kept: a year of hourly runs on school days, and then some.
constexpr int guardadas = 1000;
// Slots' changes written by one statement.
constexpr std::size_t trocasPorComando = 500;

// The columns' sizes: longer texts are cut, not refused by a strict server.
constexpr qsizetype textoCurto = 255;
constexpr qsizetype textoLongo = 1000;

// The cut is made before the conversion, so `maximo` counts the QString's own units and not bytes:
// 255 letters "ã" pass whole, though they make 510 bytes of UTF-8. The result is never NULL, even
// for an empty text; a caller that wants NULL chooses it itself.
std::optional<QByteArray> texto(const QString& valor, qsizetype maximo)
{
    return valor.left(maximo).toUtf8();
}

// Numbers are bound as their decimal text, the same form in which ultimasExecucoes reads them
// back.
std::optional<QByteArray> numero(std::size_t valor)
{
    return QByteArray::number(static_cast<qulonglong>(valor));
}

// These words are what the `etapa` column stores, and naEtapa and resumo compare against them
// letter by letter. A word changed here must change there too, and rows already written keep the
// old one.
const char* nomeDaEtapa(Etapa etapa)
{
    switch (etapa) {
    case Etapa::Imeis:
        return "imeis";
    case Etapa::Comunicados:
        return "comunicados";
    case Etapa::Notas:
        return "notas";
    }
    return "";
}

// "na gravação dos IMEIs": where a run stopped, after "falhou" or
// "interrompida".
QString naEtapa(const QString& etapa)
{
    // Each text begins with a space, since callers append it straight to a word: "falhou" and
    // "notas" give "falhou na publicação das notas". A run that ended before its first job has no
    // stage, and the word then stands alone.
    if (etapa == QLatin1String("imeis"))
        return QStringLiteral(" na gravação dos IMEIs");
    if (etapa == QLatin1String("comunicados"))
        return QStringLiteral(" no envio dos comunicados");
    if (etapa == QLatin1String("notas"))
        return QStringLiteral(" na publicação das notas");
    return QString();
}

} // namespace

QString prepararHistorico(db::Connection& local)
{
    // Looked for first: a user may write the table without the right to
    // create it, once someone else has.
    try {
        // LIMIT 0 brings no row: the statement succeeds only if the table exists and this user may
        // read it.
        local.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 0").arg(tabelaDasExecucoes));
        return QString();
    } catch (const db::Error&) {
    }
    try {
        local.execute(tabelaDoPrograma(tabelaDasExecucoes).criacao);
        return QString();
    } catch (const db::Error& erro) {
        // The refusal is returned, not raised, so that the caller can go on without a history.
        return erro.message();
    }
}

// `trava` is kept by reference and used again by each write and by the destructor, so the lock
// must outlive this object.
Execucao::Execucao(TravaDaEscola& trava, const QString& origem)
    : trava_(trava)
{
    // The copy in memory is filled before the server is asked anything. This machine's clock
    // serves until the server's is known, and stays if the answer can't be had or read.
    linha_.inicio = QDateTime::currentDateTime();
    linha_.maquina = QSysInfo::machineHostName();
    linha_.usuario = usuarioDoSistema();
    linha_.origem = origem;
    linha_.resultado = QStringLiteral("andamento");
    linha_.emAndamento = true;
    try {
        db::Connection& sessao = trava_.conexao();
        // The server's clock, as every machine's rows have it.
        const db::ResultSet agora = sessao.query(QStringLiteral("SELECT DATE_FORMAT(NOW(), '%Y-%m-%dT%H:%i:%s')"));
        const QDateTime inicio = QDateTime::fromString(QString::fromLatin1(
                                                           agora.value(0, 0).value_or(QByteArrayView()).toByteArray()),
                                                       Qt::ISODate);
        if (inicio.isValid())
            linha_.inicio = inicio;
        // The row stores the number of the session that holds the lock. ultimasExecucoes later
        // compares it with the lock's current holder to tell a live run from a dead one.
        id_ = sessao
                  .executeBound(QStringLiteral("INSERT INTO %1 (inicio, maquina, usuario, origem, sessao, resultado)"
                                               " VALUES (?, ?, ?, ?, ?, 'andamento')")
                                    .arg(tabelaDasExecucoes),
                                {linha_.inicio.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(),
                                 texto(linha_.maquina, textoCurto), texto(linha_.usuario, textoCurto),
                                 texto(origem, textoCurto), numero(trava_.sessao())})
                  .insertId;
        trava_.registrarExecucao(id_);
        // The oldest go, by key: the 1,001st newest and all before it.
        const db::ResultSet limite = sessao.query(QStringLiteral("SELECT id FROM %1 ORDER BY id DESC LIMIT 1 OFFSET %2")
                                                      .arg(tabelaDasExecucoes)
                                                      .arg(guardadas));
        // With keys 1 to 1,005 and no gaps, skipping the newest 1,000 lands on 5, and rows 1 to 5
        // go. With 1,000 rows or fewer the query finds nothing and nothing is deleted.
        if (limite.rowCount() == 1) {
            const QString ultimaQueSai = QString::fromLatin1(
                limite.value(0, 0).value_or(QByteArrayView()).toByteArray());
            sessao.execute(QStringLiteral("DELETE FROM %1 WHERE id <= %2").arg(tabelaDasExecucoes, ultimaQueSai));
            // Their slots' changes go with them, where the school keeps any.
            try {
                sessao.execute(
                    QStringLiteral("DELETE FROM %1 WHERE execucao <= %2").arg(tabelaDasTrocas, ultimaQueSai));
            } catch (const db::Error&) {
                // A refusal here may only mean that the school has no such table, so it is let
                // pass; a lost session is passed on to the outer catch, which records it in
                // falha_.
                if (!sessao.connected())
                    throw;
            }
        }
    } catch (const db::Error& erro) {
        falha_ = erro.message();
    }
}

Execucao::~Execucao()
{
    // Reached when an exception or an early return leaves the run without an ending.
    if (!terminada_)
        falhou();
}

void Execucao::gravar(const QString& comando, std::vector<std::optional<QByteArray>> valores)
{
    // Without a key there is no row to update. After a first failure nothing more is tried, so
    // falha_ keeps the first message.
    if (id_ == 0 || !falha_.isEmpty())
        return;
    // The key goes last because "WHERE id = ?" is the last placeholder; `valores` must follow the
    // order of those in `comando`.
    valores.push_back(numero(id_));
    try {
        trava_.conexao().executeBound(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(tabelaDasExecucoes, comando),
                                      valores);
    } catch (const db::Error& erro) {
        falha_ = erro.message();
    }
}

void Execucao::etapa(Etapa etapa)
{
    linha_.etapa = QString::fromLatin1(nomeDaEtapa(etapa));
    gravar(QStringLiteral("etapa = ?"), {QByteArray(nomeDaEtapa(etapa))});
}

void Execucao::aparelhos(std::size_t verificados, std::size_t gravados)
{
    // The counts replace earlier ones, so a job reports its totals, not what was added since the
    // last call.
    linha_.aparelhos = verificados;
    linha_.imeis = gravados;
    gravar(QStringLiteral("aparelhos = ?, imeis = ?"), {numero(verificados), numero(gravados)});
}

void Execucao::comunicados(std::size_t enviados)
{
    linha_.comunicados = enviados;
    gravar(QStringLiteral("comunicados = ?"), {numero(enviados)});
}

void Execucao::notas(std::size_t publicadas, std::size_t recusadas)
{
    linha_.notas = publicadas;
    linha_.recusadas = recusadas;
    gravar(QStringLiteral("notas = ?, recusadas = ?"), {numero(publicadas), numero(recusadas)});
}

void Execucao::trocas(const std::vector<TrocaDeImei>& trocas)
{
    // Unlike the other counts, this one adds up over calls and has no column of its own: a run
    // read back gets it from the slots' table, through contarTrocas.
    linha_.trocas += trocas.size();
}

std::optional<CampoGravado> campoGravado(const QString& codcli, const QString& campo, const QString& antigo,
                                         const QString& novo)
{
    // Blanks at the ends don't count as a change: " 123" to "123" gives no record, while two
    // blanks to "123" gives one with `antigo` empty.
    if (antigo.trimmed() == novo.trimmed())
        return std::nullopt;
    // An empty slot is kept as empty, whatever blanks it held: a row with
    // something in `antigo` is a slot taken from another device.
    return CampoGravado{codcli, campo, antigo.trimmed().isEmpty() ? QString() : antigo, novo};
}

bool registrarCampos(db::Connection& local, std::uint64_t execucao, const std::vector<CampoGravado>& campos)
{
    if (execucao == 0 || campos.empty())
        return false;
    try {
        QStringList linhas;
        for (const CampoGravado& campo : campos) {
            // The key is put in first and the four texts together in one call, so a "%3" inside a
            // student's code or an IMEI is not taken for a placeholder.
            linhas << QStringLiteral("(%1, %2, %3, %4, %5)")
                          .arg(execucao)
                          .arg(local.literal(campo.codcli.left(textoCurto)), local.literal(campo.campo),
                               local.literal(campo.antigo.left(textoCurto)),
                               local.literal(campo.novo.left(textoCurto)));
        }
        db::forEachBatch(local, linhas, trocasPorComando, [&](const QStringList& lote) {
            local.execute(QStringLiteral("INSERT INTO %1 (execucao, codcli, campo, antigo, novo) VALUES %2")
                              .arg(tabelaDasTrocas, lote.join(QStringLiteral(", "))));
        });
        return true;
    } catch (const db::Error& erro) {
        // The slots stand without their record; a transaction the server
        // gave up on took them with it, and that is the job's to tell.
        if (!local.connected() || db::breaksTransaction(erro) || (local.inTransaction() && !local.transactionStands()))
            throw;
        return false;
    }
}

void Execucao::terminar(const char* resultado, const QString& motivo)
{
    // Set before anything else, so that the destructor does not end the run a second time.
    terminada_ = true;
    trava_.registrarExecucao(0);
    linha_.resultado = QString::fromLatin1(resultado);
    linha_.motivo = motivo;
    linha_.emAndamento = false;
    linha_.fim = QDateTime::currentDateTime();
    // The row's end comes from the server's clock, while the copy in memory has this machine's. An
    // empty reason is stored as NULL.
    gravar(QStringLiteral("fim = NOW(), resultado = ?, motivo = ?"),
           {QByteArray(resultado), motivo.isEmpty() ? std::nullopt : texto(motivo, textoLongo)});
}

void Execucao::concluida()
{
    // Refusals count only if the grades' job reported them; a run that never reached it has no
    // number and ends as "concluida".
    terminar(linha_.recusadas.value_or(0) > 0 ? "recusadas" : "concluida", QString());
}

void Execucao::falhou(const QString& motivo)
{
    terminar("falhou", motivo);
}

void Execucao::interrompida(const QString& motivo)
{
    terminar("interrompida", motivo);
}

void explicarFalha(db::Connection& local, std::uint64_t id, const QString& motivo, bool interrompida)
{
    // Works by key and outside any Execucao, replacing only the result and the reason: the end
    // time and the stage stay as the run left them.
    local.executeBound(QStringLiteral("UPDATE %1 SET resultado = ?, motivo = ? WHERE id = ?").arg(tabelaDasExecucoes),
                       {QByteArray(interrompida ? "interrompida" : "falhou"),
                        motivo.isEmpty() ? std::nullopt : texto(motivo, textoLongo), numero(id)});
}

QString ExecucaoRegistrada::situacao() const
{
    // The written endings are looked at first; a row still at "andamento" matches none of them and
    // is judged by whether its session holds the lock.
    if (resultado == QLatin1String("concluida"))
        return QStringLiteral("concluída");
    if (resultado == QLatin1String("recusadas"))
        return QStringLiteral("concluída, com %1 nota(s) recusada(s) pela nuvem").arg(recusadas.value_or(0));
    if (resultado == QLatin1String("falhou"))
        return QStringLiteral("falhou") + naEtapa(etapa);
    if (resultado == QLatin1String("interrompida"))
        return QStringLiteral("interrompida") + naEtapa(etapa);
    if (emAndamento)
        return QStringLiteral("em andamento em %1").arg(maquina);
    // The run's session ended without its end written: the program was
    // killed, its machine switched off, or its connection lost.
    return QStringLiteral("não terminou") + naEtapa(etapa)
         + QStringLiteral(" (o programa foi encerrado ou perdeu a conexão com o banco local)");
}

bool ExecucaoRegistrada::terminouBem() const
{
    return resultado == QLatin1String("concluida") || resultado == QLatin1String("recusadas");
}

QString ExecucaoRegistrada::resumo() const
{
    QString como;
    if (resultado == QLatin1String("concluida"))
        como = QStringLiteral("concluída");
    else if (resultado == QLatin1String("recusadas"))
        como = QStringLiteral("notas recusadas");
    else if (resultado == QLatin1String("falhou") && etapa == QLatin1String("imeis"))
        como = QStringLiteral("erro nos IMEIs");
    else if (resultado == QLatin1String("falhou") && etapa == QLatin1String("comunicados"))
        como = QStringLiteral("erro nos comunicados");
    else if (resultado == QLatin1String("falhou") && etapa == QLatin1String("notas"))
        como = QStringLiteral("erro nas notas");
    else if (resultado == QLatin1String("falhou"))
        como = QStringLiteral("erro");
    else if (resultado == QLatin1String("interrompida"))
        como = QStringLiteral("interrompida");
    else if (emAndamento)
        como = QStringLiteral("em andamento");
    else
        como = QStringLiteral("não terminou");
    // Added whatever the ending, as slots may have changed hands before a later job failed: "13/12
    // 14:02, erro nas notas, 2 troca(s)".
    if (trocas > 0)
        como += QStringLiteral(", %1 troca(s)").arg(trocas);
    return inicio.toString(QStringLiteral("dd/MM HH:mm")) + QStringLiteral(", ") + como;
}

QString ExecucaoRegistrada::descricao() const
{
    return QStringLiteral("%1, %2 (%3, %4)")
        .arg(inicio.toString(QStringLiteral("dd/MM HH:mm")), situacao(), maquina, origem);
}

QString ExecucaoRegistrada::contagens() const
{
    // A job that reported nothing is left out, but one that reported zero is shown: 3 IMEIs of 40
    // devices and no announcement give "3 IMEI(s) gravado(s) de 40 aparelho(s), 0 comunicado(s)".
    QStringList partes;
    if (imeis)
        partes << QStringLiteral("%1 IMEI(s) gravado(s) de %2 aparelho(s)").arg(*imeis).arg(aparelhos.value_or(0));
    if (comunicados)
        partes << QStringLiteral("%1 comunicado(s)").arg(*comunicados);
    if (notas)
        partes << QStringLiteral("%1 nota(s)").arg(*notas);
    if (trocas > 0)
        partes << QStringLiteral("%1 campo(s) de responsável tomado(s) por outro aparelho").arg(trocas);
    return partes.join(QStringLiteral(", "));
}

namespace {

// How many slots each run took from one device for another, where the
// school keeps the list; none where it does not. The slots filled from
// empty, kept with them, are not counted.
void contarTrocas(db::Connection& local, std::vector<ExecucaoRegistrada>& execucoes)
{
    if (execucoes.empty())
        return;
    try {
        // The list comes newest first, so its last run has the smallest key and bounds the count:
        // for runs 120 down to 111, only changes from 111 on are read.
        const db::ResultSet contagens = local.query(
            QStringLiteral("SELECT execucao, COUNT(*) FROM %1 WHERE execucao >= %2 AND antigo <> ''"
                           " GROUP BY execucao")
                .arg(tabelaDasTrocas)
                .arg(execucoes.back().id));
        QHash<std::uint64_t, std::size_t> porExecucao;
        for (std::size_t linha = 0; linha < contagens.rowCount(); ++linha) {
            porExecucao.insert(contagens.value(linha, 0).value_or(QByteArrayView()).toByteArray().toULongLong(),
                               contagens.value(linha, 1).value_or(QByteArrayView()).toByteArray().toULongLong());
        }
        // A run absent from the answer gets 0, the hash's default value.
        for (ExecucaoRegistrada& execucao : execucoes)
            execucao.trocas = porExecucao.value(execucao.id);
    } catch (const db::Error&) {
        if (!local.connected())
            throw;
    }
}

} // namespace

std::vector<ExecucaoRegistrada> ultimasExecucoes(db::Connection& local, int quantas)
{
    const QString trava = local.literal(nomeDaTrava(local.settings().database));
    // IS_USED_LOCK gives the session holding the lock, or NULL when it is free, which IFNULL turns
    // into 0. If session 57 holds it, an unfinished row with `sessao` 57 is running and one with
    // 41 is not. The columns are read below by position, so their order must match.
    const db::ResultSet linhas = local.query(
        QStringLiteral("SELECT DATE_FORMAT(inicio, '%Y-%m-%dT%H:%i:%s'), DATE_FORMAT(fim, '%Y-%m-%dT%H:%i:%s'),"
                       " maquina, usuario, origem, etapa, resultado, motivo,"
                       " aparelhos, imeis, comunicados, notas, recusadas,"
                       " fim IS NULL AND IFNULL(IS_USED_LOCK(%1) = sessao, 0), id"
                       " FROM %2 ORDER BY id DESC LIMIT %3")
            .arg(trava, tabelaDasExecucoes)
            .arg(quantas));
    std::vector<ExecucaoRegistrada> execucoes;
    for (std::size_t linha = 0; linha < linhas.rowCount(); ++linha) {
        const auto textoDa = [&](std::size_t coluna) {
            return QString::fromUtf8(linhas.value(linha, coluna).value_or(QByteArrayView()).toByteArray());
        };
        const auto numeroDa = [&](std::size_t coluna) -> std::optional<std::size_t> {
            const auto valor = linhas.value(linha, coluna);
            // NULL stays apart from zero, so that contagens can tell a job that did not report
            // from one that had nothing to do.
            if (!valor)
                return std::nullopt;
            return static_cast<std::size_t>(valor->toByteArray().toULongLong());
        };
        ExecucaoRegistrada execucao;
        execucao.inicio = QDateTime::fromString(textoDa(0), Qt::ISODate);
        // A NULL end becomes an empty text, which parses to an invalid date.
        execucao.fim = QDateTime::fromString(textoDa(1), Qt::ISODate);
        execucao.maquina = textoDa(2);
        execucao.usuario = textoDa(3);
        execucao.origem = textoDa(4);
        execucao.etapa = textoDa(5);
        execucao.resultado = textoDa(6);
        execucao.motivo = textoDa(7);
        execucao.aparelhos = numeroDa(8);
        execucao.imeis = numeroDa(9);
        execucao.comunicados = numeroDa(10);
        execucao.notas = numeroDa(11);
        execucao.recusadas = numeroDa(12);
        execucao.emAndamento = textoDa(13) == QLatin1String("1");
        execucao.id = numeroDa(14).value_or(0);
        execucoes.push_back(std::move(execucao));
    }
    contarTrocas(local, execucoes);
    return execucoes;
}

} // namespace jobs
