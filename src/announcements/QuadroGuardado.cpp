#include "announcements/QuadroGuardado.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"

#include <QStringList>

namespace announcements {

namespace {

// The line that says for which year and days the board was made.
const char* const marca = "dia = '1000-01-01' AND chave = '' AND codturma = -1";

// As the board's statement in Quadro.cpp, also by class, and stored.
const char* const guardar =
    "INSERT INTO peraluz_quadro (dia, chave, codturma, texto, hora, alunos, aparelhos, lidos, pendentes, lembretes)"
    " SELECT MIN(IFNULL(l.dia_original, c.dtComunicado)), IFNULL(MIN(IFNULL(l.chave_original, MD5(c.Comunicado))), '-'),"
    " MIN(IFNULL(m.codturma, 0)), MIN(IF(l.dia IS NULL, c.Comunicado, NULL)), MIN(IF(l.dia IS NULL, c.HrComunicado, NULL)),"
    " COUNT(DISTINCT c.CodCli),"
    " COUNT(DISTINCT IF(c.Enviado <=> 'S', CONCAT(IFNULL(c.CodCli, ''), '|', IFNULL(c.IMEI, '')), NULL)),"
    " COUNT(DISTINCT IF(c.Enviado <=> 'S' AND c.DtLido IS NOT NULL,"
    " CONCAT(IFNULL(c.CodCli, ''), '|', IFNULL(c.IMEI, '')), NULL)),"
    " SUM(NOT (c.Enviado <=> 'S')), SUM(l.dia IS NOT NULL)"
    " FROM cadcomunicado c"
    " LEFT JOIN peraluz_lembretes l ON l.dia = c.dtComunicado AND l.chave = MD5(c.Comunicado)"
    " LEFT JOIN (SELECT codcli, MIN(codturma) codturma FROM cadmatricula WHERE periodoletivo = ? GROUP BY codcli) m"
    " ON m.codcli = c.CodCli"
    " WHERE c.dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
    " GROUP BY IFNULL(l.dia_original, c.dtComunicado), IFNULL(l.chave_original, MD5(c.Comunicado)),"
    " IFNULL(m.codturma, 0)"
    " HAVING SUM(l.dia IS NULL) > 0";

// Each device of each announcement, as the board's students are read.
const char* const guardarLeituras =
    "INSERT INTO peraluz_quadro_leituras (dia, chave, codcli, imei, enviado, a_enviar, lido)"
    " SELECT MIN(IFNULL(l.dia_original, c.dtComunicado)), IFNULL(MIN(IFNULL(l.chave_original, MD5(c.Comunicado))), '-'),"
    " IFNULL(c.CodCli, ''), IFNULL(c.IMEI, ''), MAX(c.Enviado <=> 'S'), MIN(c.Enviado <=> 'S') = 0,"
    " MIN(IF(c.Enviado <=> 'S', TIMESTAMP(c.DtLido, IFNULL(c.HrLido, '00:00:00')), NULL))"
    " FROM cadcomunicado c"
    " LEFT JOIN peraluz_lembretes l ON l.dia = c.dtComunicado AND l.chave = MD5(c.Comunicado)"
    " WHERE c.dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
    " GROUP BY IFNULL(l.dia_original, c.dtComunicado), IFNULL(l.chave_original, MD5(c.Comunicado)),"
    " IFNULL(c.CodCli, ''), IFNULL(c.IMEI, '')";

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
    local.begin(db::Connection::Isolation::RepeatableRead);
    try {
        const QString antes = firma(local, ano, dias);
        local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDoQuadro));
        local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDasLeiturasDoQuadro));
        local.executeBound(QString::fromLatin1(guardar), {ano.toUtf8(), QByteArray::number(dias)});
        local.executeBound(QString::fromLatin1(guardarLeituras), {QByteArray::number(dias)});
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
