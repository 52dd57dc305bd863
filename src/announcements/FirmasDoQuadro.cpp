#include "announcements/FirmasDoQuadro.h"

#include "db/Connection.h"
#include "jobs/TabelasDoPrograma.h"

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
    " IFNULL(HrLido, '~'), IFNULL(HrComunicado, '~')))) firma, %1 texto"
    " FROM cadcomunicado WHERE dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
    " GROUP BY dtComunicado, IFNULL(MD5(Comunicado), '-')) g"
    " LEFT JOIN peraluz_lembretes l ON l.dia = g.dia AND l.chave = g.chave";

const char* const guardadas = "SELECT DATE_FORMAT(dia, '%Y-%m-%d'), chave, DATE_FORMAT(dono_dia, '%Y-%m-%d'),"
                              " dono_chave, linhas, firma, NULL FROM %1";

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

FirmasDoQuadro firmasDasLinhas(db::Connection& local, int dias, bool comTextos)
{
    return firmasDe(local.queryBound(QString::fromLatin1(dasLinhas).arg(
                                         QLatin1String(comTextos ? "MIN(Comunicado)" : "NULL")),
                                     {QByteArray::number(dias)}),
                    comTextos);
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

QString firmaDasMatriculas(db::Connection& local, const QString& ano)
{
    const db::ResultSet r =
        local.queryBound(QStringLiteral("SELECT COUNT(*), SUM(CRC32(CONCAT(codcli, '|', codturma))) FROM cadmatricula"
                                        " WHERE periodoletivo = ?"),
                         {ano.toUtf8()});
    return r.text(0, 0) + QLatin1Char('|') + r.text(0, 1);
}

} // namespace announcements
