#include "announcements/FirmasDoQuadro.h"

#include "db/Connection.h"
#include "db/Literal.h"
#include "jobs/TabelasDoPrograma.h"

#include <QCryptographicHash>
#include <QStringList>

namespace announcements {

namespace {

// Each date and text's rows. A row's checksum takes every column the board
// reads (a missing value apart from any written one), so that a row added,
// deleted, sent, read, moved to another student or device, or with its text
// edited (its rows then leave one text for another) changes the sum of its
// group. The reminders' link is looked up in the few groups, not row by row.
const char* const dasLinhas =
    "SELECT DATE_FORMAT(g.dia, '%Y-%m-%d'), g.chave, DATE_FORMAT(IFNULL(l.dia_original, g.dia), '%Y-%m-%d'),"
    " IFNULL(l.chave_original, g.chave), g.linhas, g.firma, g.texto"
    " FROM (SELECT dtComunicado dia, IFNULL(MD5(Comunicado), '-') chave, COUNT(*) linhas,"
    " SUM(CRC32(CONCAT_WS('|', IFNULL(CodCli, '~'), IFNULL(IMEI, '~'), IFNULL(Enviado, '~'), IFNULL(DtLido, '~'),"
    " IFNULL(HrLido, '~'), IFNULL(HrComunicado, '~')))) firma, MIN(Comunicado) texto"
    " FROM cadcomunicado WHERE dtComunicado > CURRENT_DATE - INTERVAL ? DAY%2"
    " GROUP BY dtComunicado, IFNULL(MD5(Comunicado), '-')) g"
    " LEFT JOIN peraluz_lembretes l ON l.dia = g.dia AND l.chave = g.chave";

// Each day's rows: the texts' checksums apart from the other columns', which
// costs less than one of them all. The MD5 of the texts waits for the days
// that changed.
const char* const dosDias =
    "SELECT DATE_FORMAT(dtComunicado, '%Y-%m-%d'), COUNT(*), SUM(CRC32(Comunicado)),"
    " SUM(CRC32(CONCAT_WS('|', IFNULL(CodCli, '~'), IFNULL(IMEI, '~'), IFNULL(Enviado, '~'), IFNULL(DtLido, '~'),"
    " IFNULL(HrLido, '~'), IFNULL(HrComunicado, '~'))))"
    " FROM cadcomunicado WHERE dtComunicado > CURRENT_DATE - INTERVAL ? DAY GROUP BY dtComunicado";

const char* const guardadas = "SELECT DATE_FORMAT(dia, '%Y-%m-%d'), chave, DATE_FORMAT(dono_dia, '%Y-%m-%d'),"
                              " dono_chave, linhas, firma, NULL FROM %1";

// The last write to cadcomunicado that the server knows of, and its clock;
// the write is none where it does not know (InnoDB forgets it as it
// restarts; a partitioned table has none).
const char* const escritaDasLinhas =
    "SELECT UNIX_TIMESTAMP(UPDATE_TIME), UNIX_TIMESTAMP() FROM information_schema.TABLES"
    " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'cadcomunicado'";

// The reminders' links of the days, as one fingerprint.
QString ligacoesDosDias(db::Connection& local, int dias)
{
    const db::ResultSet r = local.queryBound(
        QStringLiteral("SELECT MD5(IFNULL(GROUP_CONCAT(CONCAT_WS('/', dia, chave, dia_original, chave_original)"
                       " ORDER BY dia, chave, dia_original, chave_original SEPARATOR ';'), ''))"
                       " FROM %1 WHERE dia > CURRENT_DATE - INTERVAL ? DAY")
            .arg(jobs::tabelaDosLembretes),
        {QByteArray::number(dias)});
    return r.text(0, 0);
}

FirmasDoQuadro firmasDe(const db::ResultSet& r, bool comTextos)
{
    FirmasDoQuadro firmas;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        FirmaDoGrupo grupo{{r.text(i, 2), r.text(i, 3)}, r.text(i, 4), r.text(i, 5), std::nullopt};
        if (comTextos) {
            if (r.value(i, 6))
                grupo.texto = r.text(i, 6);
        }
        firmas.emplace(ChaveDoComunicado{r.text(i, 0), r.text(i, 1)}, std::move(grupo));
    }
    return firmas;
}

} // namespace

FirmasDoQuadro firmasDosDias(db::Connection& local, int dias)
{
    FirmasDoQuadro firmas;
    const db::ResultSet r = local.queryBound(QString::fromLatin1(dosDias), {QByteArray::number(dias)});
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        firmas[{r.text(i, 0), QString()}] = {{r.text(i, 0), QString()},
                                             r.text(i, 1),
                                             r.text(i, 2) + QLatin1Char('|') + r.text(i, 3),
                                             std::nullopt};
    }
    // The reminders' links of each day, in the day's line.
    const db::ResultSet links = local.queryBound(
        QStringLiteral("SELECT DATE_FORMAT(dia, '%Y-%m-%d'), chave, DATE_FORMAT(dia_original, '%Y-%m-%d'),"
                       " chave_original FROM %1 WHERE dia > CURRENT_DATE - INTERVAL ? DAY"
                       " ORDER BY dia, chave, dia_original, chave_original")
            .arg(jobs::tabelaDosLembretes),
        {QByteArray::number(dias)});
    for (std::size_t i = 0; i < links.rowCount(); ++i) {
        FirmaDoGrupo& dia = firmas[{links.text(i, 0), QString()}];
        dia.dono = {links.text(i, 0), QString()};
        dia.firma += QStringLiteral("|%1>%2/%3").arg(links.text(i, 1), links.text(i, 2), links.text(i, 3));
    }
    for (auto& [chave, dia] : firmas) {
        // A day's links in a fingerprint of a fixed size.
        if (dia.firma.size() > 64)
            dia.firma = QString::fromLatin1(
                QCryptographicHash::hash(dia.firma.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    return firmas;
}

FirmasDoQuadro firmasDasLinhas(db::Connection& local, int dias, const std::set<QString>* soDosDias)
{
    QString filtro;
    if (soDosDias) {
        if (soDosDias->empty())
            return {};
        QStringList lista;
        for (const QString& dia : *soDosDias)
            lista << db::literalAsIs(dia);
        filtro = QStringLiteral(" AND dtComunicado IN (%1)").arg(lista.join(QLatin1Char(',')));
    }
    return firmasDe(local.queryBound(QString::fromLatin1(dasLinhas).arg(filtro), {QByteArray::number(dias)}), true);
}

FirmasDoQuadro firmasGuardadas(db::Connection& local)
{
    return firmasDe(local.query(QString::fromLatin1(guardadas).arg(jobs::tabelaDasFirmasDoQuadro)), false);
}

std::set<ChaveDoComunicado> comunicadosMudados(const FirmasDoQuadro& agora, const FirmasDoQuadro& guardadas)
{
    std::set<ChaveDoComunicado> mudados;
    for (const auto& [chave, grupo] : agora) {
        const auto antes = guardadas.find(chave);
        if (antes == guardadas.end()) {
            mudados.insert(grupo.dono);
        } else if (antes->second.dono != grupo.dono || antes->second.linhas != grupo.linhas
                   || antes->second.firma != grupo.firma) {
            mudados.insert(grupo.dono);
            mudados.insert(antes->second.dono);
        }
    }
    for (const auto& [chave, grupo] : guardadas) {
        if (!agora.contains(chave))
            mudados.insert(grupo.dono);
    }
    return mudados;
}

std::set<QString> diasMudados(const FirmasDoQuadro& agora, const FirmasDoQuadro& guardadas)
{
    std::set<QString> dias;
    const auto soDosDias = [](const FirmasDoQuadro& firmas) {
        std::map<QString, QString> deles;
        for (const auto& [chave, grupo] : firmas) {
            if (chave.second.isEmpty())
                deles[chave.first] = grupo.linhas + QLatin1Char('|') + grupo.firma;
        }
        return deles;
    };
    const std::map<QString, QString> antes = soDosDias(guardadas);
    const std::map<QString, QString> depois = soDosDias(agora);
    for (const auto& [dia, firma] : depois) {
        const auto era = antes.find(dia);
        if (era == antes.end() || era->second != firma)
            dias.insert(dia);
    }
    for (const auto& [dia, firma] : antes) {
        if (!depois.contains(dia))
            dias.insert(dia);
    }
    return dias;
}

QString firmaDasMatriculas(db::Connection& local, const QString& ano)
{
    const db::ResultSet r =
        local.queryBound(QStringLiteral("SELECT COUNT(*), SUM(CRC32(CONCAT(codcli, '|', codturma))) FROM cadmatricula"
                                        " WHERE periodoletivo = ?"),
                         {ano.toUtf8()});
    return r.text(0, 0) + QLatin1Char('|') + r.text(0, 1);
}

QString linhasVistasAgora(db::Connection& local, int dias)
{
    return local.query(QStringLiteral("SELECT UNIX_TIMESTAMP()")).text(0, 0) + QLatin1Char('|')
         + ligacoesDosDias(local, dias);
}

bool escritasNesteSegundo(db::Connection& local)
{
    const db::ResultSet escrita = local.query(QString::fromLatin1(escritaDasLinhas));
    return escrita.rowCount() == 1 && escrita.value(0, 0)
        && escrita.text(0, 0).toLongLong() >= escrita.text(0, 1).toLongLong();
}

bool nadaEscritoDesde(db::Connection& local, int dias, const QString& vistas)
{
    const QStringList partes = vistas.split(QLatin1Char('|'));
    const db::ResultSet escrita = local.query(QString::fromLatin1(escritaDasLinhas));
    bool conhecida = false;
    const qint64 escritaEm = escrita.rowCount() == 1 ? escrita.text(0, 0).toLongLong(&conhecida) : 0;
    const qint64 vistasEm = partes.value(0).toLongLong();
    // Written before the second the rows were seen in, by a clock that has
    // not gone back since, and the links as they were.
    return conhecida && partes.size() == 2 && escritaEm < vistasEm && escrita.text(0, 1).toLongLong() >= vistasEm
        && partes[1] == ligacoesDosDias(local, dias);
}

} // namespace announcements
