#include "announcements/QuadroGuardado.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"

#include <QStringList>

namespace announcements {

namespace {

// The line that says for which year and days the board was made.
const char* const marca = "dia = '1000-01-01' AND chave = '' AND codturma = -1";

// Each device of each announcement (its rows and its reminders' to that
// device), in the one pass over cadcomunicado that the making takes: the
// board's lines are summed from these. Row by row into the device's line
// rather than grouped first: the server groups 600,000 rows in a temporary
// table of its own, and that took longer than the pass.
const char* const guardarLeituras =
    "INSERT INTO peraluz_quadro_leituras (dia, chave, codcli, imei, enviado, pendentes, lembretes, originais, hora,"
    " lido)"
    " SELECT IFNULL(l.dia_original, c.dtComunicado), IFNULL(IFNULL(l.chave_original, MD5(c.Comunicado)), '-'),"
    " IFNULL(c.CodCli, ''), IFNULL(c.IMEI, ''), c.Enviado <=> 'S', NOT (c.Enviado <=> 'S'), l.dia IS NOT NULL,"
    " l.dia IS NULL, IF(l.dia IS NULL, c.HrComunicado, NULL),"
    " IF(c.Enviado <=> 'S', TIMESTAMP(c.DtLido, IFNULL(c.HrLido, '00:00:00')), NULL)"
    " FROM cadcomunicado c %1"
    " WHERE c.dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
    " ON DUPLICATE KEY UPDATE peraluz_quadro_leituras.enviado = GREATEST(peraluz_quadro_leituras.enviado, VALUE(enviado)),"
    " peraluz_quadro_leituras.pendentes = peraluz_quadro_leituras.pendentes + VALUE(pendentes), peraluz_quadro_leituras.lembretes = peraluz_quadro_leituras.lembretes + VALUE(lembretes),"
    " peraluz_quadro_leituras.originais = peraluz_quadro_leituras.originais + VALUE(originais), peraluz_quadro_leituras.hora = COALESCE(LEAST(peraluz_quadro_leituras.hora, VALUE(hora)), peraluz_quadro_leituras.hora, VALUE(hora)),"
    " peraluz_quadro_leituras.lido = COALESCE(LEAST(peraluz_quadro_leituras.lido, VALUE(lido)), peraluz_quadro_leituras.lido, VALUE(lido))";

// Without reminders, the rows need no look-up of theirs.
const char* const comOsLembretes =
    "LEFT JOIN peraluz_lembretes l ON l.dia = c.dtComunicado AND l.chave = MD5(c.Comunicado)";
const char* const semLembretes = "LEFT JOIN (SELECT CAST(NULL AS DATE) dia, CAST(NULL AS DATE) dia_original,"
                                 " CAST(NULL AS CHAR(32)) chave_original FROM DUAL WHERE 1 = 0) l ON 1 = 0";

// The lines, class by class, from the devices: a class's students are its
// own, so the distinct students and devices of each class add up. Only the
// announcements that have rows of their own, not a reminder's alone; the
// text of each from one short pass that groups the rows of the days.
const char* const guardar =
    "INSERT INTO peraluz_quadro (dia, chave, codturma, texto, hora, alunos, aparelhos, lidos, pendentes, lembretes)"
    " SELECT q.dia, q.chave, IFNULL(m.codturma, 0), MIN(tx.texto), MIN(q.hora), COUNT(DISTINCT NULLIF(q.codcli, '')),"
    " SUM(q.enviado), SUM(q.enviado AND q.lido IS NOT NULL), SUM(q.pendentes), SUM(q.lembretes)"
    " FROM peraluz_quadro_leituras q"
    " JOIN (SELECT dia, chave FROM peraluz_quadro_leituras GROUP BY dia, chave HAVING SUM(originais) > 0) a"
    " ON a.dia = q.dia AND a.chave = q.chave"
    " LEFT JOIN (SELECT codcli, MIN(codturma) codturma FROM cadmatricula WHERE periodoletivo = ? GROUP BY codcli) m"
    " ON m.codcli = q.codcli"
    " LEFT JOIN (SELECT dtComunicado dia, IFNULL(MD5(Comunicado), '-') chave, MIN(Comunicado) texto FROM cadcomunicado"
    " WHERE dtComunicado > CURRENT_DATE - INTERVAL ? DAY GROUP BY dtComunicado, MD5(Comunicado)) tx"
    " ON tx.dia = q.dia AND tx.chave = q.chave"
    " GROUP BY q.dia, q.chave, IFNULL(m.codturma, 0)";

// The lines summed over the classes asked for. A class's students are its
// own: the distinct students and devices of each class add up.
const char* const ler =
    "SELECT MIN(texto), DATE_FORMAT(dia, '%Y-%m-%d'), DATE_FORMAT(MIN(hora), '%H:%i:%s'), NULLIF(chave, '-'),"
    " SUM(alunos), SUM(aparelhos), SUM(lidos), SUM(pendentes), dia > CURRENT_DATE - INTERVAL ? DAY, SUM(lembretes)"
    " FROM peraluz_quadro WHERE dia > CURRENT_DATE - INTERVAL ? DAY AND codturma <> -1%1"
    " GROUP BY dia, chave ORDER BY dia DESC, MIN(hora) DESC, chave";

// What the board's rows are now, in one pass over cadcomunicado with nothing
// to compute per row but counts: the year and days asked for, the rows, the
// sent, the read and the newest. The board kept is read only while the rows
// still give the same.
QString firma(db::Connection& local, const QString& ano, int dias)
{
    const db::ResultSet r = local.queryBound(
        QStringLiteral("SELECT COUNT(*), SUM(Enviado <=> 'S'), COUNT(DtLido), MAX(dtComunicado), MAX(HrComunicado),"
                       " MAX(DtLido), (SELECT COUNT(*) FROM peraluz_lembretes)"
                       " FROM cadcomunicado WHERE dtComunicado > CURRENT_DATE - INTERVAL ? DAY"),
        {QByteArray::number(dias)});
    QStringList partes{ano, QString::number(dias)};
    for (std::size_t coluna = 0; coluna < 7; ++coluna)
        partes << r.text(0, coluna);
    return partes.join(QLatin1Char('|'));
}

int numero(const db::ResultSet& r, std::size_t linha, std::size_t coluna)
{
    return r.value(linha, coluna).value_or(QByteArrayView()).toByteArray().toInt();
}

} // namespace

void guardarQuadro(db::Connection& local, const QString& ano, int dias)
{
    jobs::criarSeFaltarem(local, {jobs::tabelaDosLembretes, jobs::tabelaDoQuadro, jobs::tabelaDasLeiturasDoQuadro});
    local.begin(db::Connection::Isolation::ReadCommitted);
    try {
        const QString antes = firma(local, ano, dias);
        local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDoQuadro));
        local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDasLeiturasDoQuadro));
        const bool lembretes =
            local.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(jobs::tabelaDosLembretes)).rowCount() > 0;
        local.executeBound(
            QString::fromLatin1(guardarLeituras).arg(QLatin1String(lembretes ? comOsLembretes : semLembretes)),
            {QByteArray::number(dias)});
        local.executeBound(QString::fromLatin1(guardar), {ano.toUtf8(), QByteArray::number(dias)});
        // Rows that changed meanwhile: the board is left unread, and the
        // next run makes it again.
        if (firma(local, ano, dias) == antes) {
            local.executeBound(QStringLiteral("INSERT INTO %1 (dia, chave, codturma, texto, alunos, aparelhos, lidos,"
                                              " pendentes, lembretes) VALUES ('1000-01-01', '', -1, ?, 0, 0, 0, 0, 0)")
                                   .arg(jobs::tabelaDoQuadro),
                               {antes.toUtf8()});
        }
        local.commit();
    } catch (...) {
        local.rollback();
        throw;
    }
}

QString guardarQuadroSeDer(db::Connection& local, const QString& ano, int dias)
{
    try {
        guardarQuadro(local, ano, dias);
        return QString();
    } catch (const db::Error& erro) {
        // A board that could not be made again must not be read as it was.
        if (local.connected()) {
            try {
                local.execute(
                    QStringLiteral("DELETE FROM %1 WHERE %2").arg(jobs::tabelaDoQuadro, QLatin1String(marca)));
            } catch (const db::Error&) {
                // Neither: the board there is read, as old as it is.
            }
        }
        return erro.message();
    }
}

std::optional<std::vector<LinhaDoQuadro>> quadroGuardado(db::Connection& local, int dias, int acompanhados,
                                                         const FiltroDeTurma& filtro)
{
    constexpr unsigned tabelaQueFalta = 1146; // ER_NO_SUCH_TABLE
    db::ResultSet feito;
    try {
        feito = local.query(
            QStringLiteral("SELECT texto FROM %1 WHERE %2").arg(jobs::tabelaDoQuadro, QLatin1String(marca)));
    } catch (const db::Error& erro) {
        if (erro.code() == tabelaQueFalta && local.connected())
            return std::nullopt;
        throw;
    }
    // Kept for these very days: the rows of other days are not in it, or do
    // not give the same counts.
    if (feito.rowCount() != 1 || feito.text(0, 0) != firma(local, filtro.ano, dias))
        return std::nullopt;
    std::vector<db::Cell> parametros{QByteArray::number(acompanhados), QByteArray::number(dias)};
    if (filtro.codturma > 0)
        parametros.push_back(QByteArray::number(filtro.codturma));
    const db::ResultSet r = local.queryBound(QString::fromLatin1(ler).arg(
                                                 QLatin1String(filtro.codturma > 0 ? " AND codturma = ?" : "")),
                                             parametros);
    std::vector<LinhaDoQuadro> linhas;
    linhas.reserve(r.rowCount());
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        LinhaDoQuadro linha;
        linha.texto = r.text(i, 0);
        linha.data = QDate::fromString(r.text(i, 1), Qt::ISODate);
        linha.hora = QTime::fromString(r.text(i, 2), Qt::ISODate);
        if (const auto chave = r.value(i, 3))
            linha.chave = chave->toByteArray();
        linha.alunos = numero(r, i, 4);
        linha.aparelhos = numero(r, i, 5);
        linha.lidos = numero(r, i, 6);
        linha.pendentes = numero(r, i, 7);
        linha.acompanhada = numero(r, i, 8) == 1;
        linha.lembretes = numero(r, i, 9);
        linha.guardada = true;
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

} // namespace announcements
