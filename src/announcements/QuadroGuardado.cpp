#include "announcements/QuadroGuardado.h"

#include "announcements/FirmasDoQuadro.h"
#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Literal.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"

#include <QStringList>
#include <QThread>

namespace announcements {

namespace {

// The line that says for which year, days and classes the board was made.
const char* const marca = "dia = '1000-01-01' AND chave = '' AND codturma = -1";
// The line that says when the rows were last seen as the board was made
// from them: the server's clock (UNIX_TIMESTAMP()) before the run's pass,
// and the reminders' links then, in its text.
const char* const marcaDaAba = "dia = '1000-01-01' AND chave = '' AND codturma = -2";

// Each device of each announcement (its rows and its reminders' to that
// device), in one pass over cadcomunicado: the board's lines are summed from
// these. Row by row into the device's line rather than grouped first: the
// server groups 600,000 rows in a temporary table of its own, and that took
// longer than the pass. %2 the announcements made again, %3 the days their
// rows are on (theirs and their reminders'), so that only those rows' texts
// are hashed.
const char* const guardarLeituras =
    "INSERT INTO peraluz_quadro_leituras (dia, chave, codcli, imei, enviado, pendentes, lembretes, originais, hora,"
    " lido)"
    " SELECT IFNULL(l.dia_original, c.dtComunicado), IFNULL(IFNULL(l.chave_original, MD5(c.Comunicado)), '-'),"
    " IFNULL(c.CodCli, ''), IFNULL(c.IMEI, ''), c.Enviado <=> 'S', NOT (c.Enviado <=> 'S'), l.dia IS NOT NULL,"
    " l.dia IS NULL, IF(l.dia IS NULL, c.HrComunicado, NULL),"
    " IF(c.Enviado <=> 'S', TIMESTAMP(c.DtLido, IFNULL(c.HrLido, '00:00:00')), NULL)"
    " FROM cadcomunicado c %1"
    " WHERE c.dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
    " AND c.dtComunicado IN (%3)"
    " AND (IFNULL(l.dia_original, c.dtComunicado), IFNULL(IFNULL(l.chave_original, MD5(c.Comunicado)), '-')) IN (%2)"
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
// text of each as its fingerprint keeps it. %1 the announcements made again.
const char* const guardar =
    "INSERT INTO peraluz_quadro (dia, chave, codturma, texto, hora, alunos, aparelhos, lidos, pendentes, lembretes)"
    " SELECT q.dia, q.chave, IFNULL(m.codturma, 0), MIN(tx.texto), MIN(q.hora), COUNT(DISTINCT NULLIF(q.codcli, '')),"
    " SUM(q.enviado), SUM(q.enviado AND q.lido IS NOT NULL), SUM(q.pendentes), SUM(q.lembretes)"
    " FROM peraluz_quadro_leituras q"
    " JOIN (SELECT dia, chave FROM peraluz_quadro_leituras WHERE (dia, chave) IN (%1) GROUP BY dia, chave"
    " HAVING SUM(originais) > 0) a"
    " ON a.dia = q.dia AND a.chave = q.chave"
    " LEFT JOIN (SELECT codcli, MIN(codturma) codturma FROM cadmatricula WHERE periodoletivo = ? GROUP BY codcli) m"
    " ON m.codcli = q.codcli"
    " LEFT JOIN peraluz_quadro_firmas tx ON tx.dia = q.dia AND tx.chave = q.chave"
    " WHERE (q.dia, q.chave) IN (%1)"
    " GROUP BY q.dia, q.chave, IFNULL(m.codturma, 0)";

// The lines summed over the classes asked for. A class's students are its
// own: the distinct students and devices of each class add up.
const char* const ler =
    "SELECT MIN(texto), DATE_FORMAT(dia, '%Y-%m-%d'), DATE_FORMAT(MIN(hora), '%H:%i:%s'), NULLIF(chave, '-'),"
    " SUM(alunos), SUM(aparelhos), SUM(lidos), SUM(pendentes), dia > CURRENT_DATE - INTERVAL ? DAY, SUM(lembretes)"
    " FROM peraluz_quadro WHERE dia > CURRENT_DATE - INTERVAL ? DAY AND codturma <> -1%1"
    " GROUP BY dia, chave ORDER BY dia DESC, MIN(hora) DESC, chave";

// What the marker line holds: the year, the days and the classes of the
// year the board was made for.
QString marcaDe(db::Connection& local, const QString& ano, int dias)
{
    return QStringList{ano, QString::number(dias), firmaDasMatriculas(local, ano)}.join(QLatin1Char('|'));
}

// An announcement as an IN list's tuple.
QString tupla(const ChaveDoComunicado& c)
{
    return QStringLiteral("(%1, %2)").arg(db::literalAsIs(c.first), db::literalAsIs(c.second));
}

QStringList tuplas(const std::set<ChaveDoComunicado>& comunicados)
{
    QStringList partes;
    for (const ChaveDoComunicado& c : comunicados)
        partes << tupla(c);
    return partes;
}

// The announcements whose rows one statement reads at most: each such
// statement is a pass over cadcomunicado, and the window handles its events
// between them.
constexpr std::size_t comunicadosPorPasso = 25;

void guardarVisto(db::Connection& local, const QString& visto)
{
    local.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(jobs::tabelaDoQuadro, QLatin1String(marcaDaAba)));
    local.executeBound(QStringLiteral("INSERT INTO %1 (dia, chave, codturma, texto, alunos, aparelhos, lidos,"
                                      " pendentes, lembretes) VALUES ('1000-01-01', '', -2, ?, 0, 0, 0, 0, 0)")
                           .arg(jobs::tabelaDoQuadro),
                       {visto.toUtf8()});
}

constexpr unsigned tabelaQueFalta = 1146; // ER_NO_SUCH_TABLE

// The marker and when the rows were seen, as kept; none where the tables are not
// there.
std::optional<std::map<int, QString>> marcasGuardadas(db::Connection& local)
{
    db::ResultSet r;
    try {
        r = local.query(QStringLiteral("SELECT codturma, texto FROM %1 WHERE dia = '1000-01-01' AND chave = ''"
                                       " AND codturma IN (-1, -2)")
                            .arg(jobs::tabelaDoQuadro));
    } catch (const db::Error& erro) {
        if (erro.code() == tabelaQueFalta && local.connected())
            return std::nullopt;
        throw;
    }
    std::map<int, QString> marcas;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        marcas[r.text(i, 0).toInt()] = r.text(i, 1);
    return marcas;
}

// The fingerprints as kept from now on: those of the days made again (every
// day where `dosDias` is none).
void guardarFirmas(db::Connection& local, const std::vector<const FirmasDoQuadro*>& firmas,
                   const std::set<QString>* dosDias)
{
    QStringList linhas;
    for (const FirmasDoQuadro* deles : firmas) {
        for (const auto& [chave, grupo] : *deles) {
            if (dosDias && !dosDias->contains(chave.first))
                continue;
            linhas << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7)")
                          .arg(db::literalAsIs(chave.first), db::literalAsIs(chave.second),
                               db::literalAsIs(grupo.dono.first), db::literalAsIs(grupo.dono.second),
                               db::literalAsIs(grupo.linhas.isEmpty() ? QStringLiteral("0") : grupo.linhas),
                               local.literal(grupo.firma), local.literal(grupo.texto));
        }
    }
    QStringList dias;
    if (dosDias) {
        for (const QString& dia : *dosDias)
            dias << db::literalAsIs(dia);
        db::forEachBatch(local, dias, 500, [&](const QStringList& lote) {
            local.execute(QStringLiteral("DELETE FROM %1 WHERE dia IN (%2)")
                              .arg(jobs::tabelaDasFirmasDoQuadro, lote.join(QLatin1Char(','))));
        });
    } else {
        local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDasFirmasDoQuadro));
    }
    db::forEachBatch(local, linhas, 500, [&](const QStringList& lote) {
        local.execute(
            QStringLiteral("INSERT INTO %1 (dia, chave, dono_dia, dono_chave, linhas, firma, texto) VALUES %2")
                .arg(jobs::tabelaDasFirmasDoQuadro, lote.join(QLatin1Char(','))));
    });
}

} // namespace

void guardarQuadro(db::Connection& local, const QString& ano, int dias, jobs::Andamento* andamento)
{
    jobs::SemAndamento semAndamento;
    jobs::Andamento& progresso = andamento ? *andamento : semAndamento;
    jobs::criarSeFaltarem(local, {jobs::tabelaDosLembretes, jobs::tabelaDoQuadro, jobs::tabelaDasLeiturasDoQuadro,
                                  jobs::tabelaDasFirmasDoQuadro});
    // Rows written in this very second (by the run itself, a moment ago)
    // would have the tab read them on every opening until the next run:
    // they are seen from the next second on.
    for (int vez = 0; vez < 25 && escritasNesteSegundo(local); ++vez)
        QThread::msleep(50);
    local.begin(db::Connection::Isolation::ReadCommitted);
    try {
        const db::ResultSet feito = local.query(
            QStringLiteral("SELECT texto FROM %1 WHERE %2").arg(jobs::tabelaDoQuadro, QLatin1String(marca)));
        const QString agora = marcaDe(local, ano, dias);
        const QString antes = feito.rowCount() == 1 ? feito.text(0, 0) : QString();
        // Made for other days or another year, or never: all of it again.
        const bool tudo = !antes.startsWith(ano + QLatin1Char('|') + QString::number(dias) + QLatin1Char('|'));
        // Each day's line first; the days whose line changed, by text.
        // Before the pass: a row written since, even as it runs, is written
        // after this.
        const QString visto = linhasVistasAgora(local, dias);
        const FirmasDoQuadro dosDias = firmasDosDias(local, dias);
        const FirmasDoQuadro guardadas = tudo ? FirmasDoQuadro{} : firmasGuardadas(local);
        const std::set<QString> diasDeNovo = diasMudados(dosDias, guardadas);
        if (!tudo && antes == agora && diasDeNovo.empty()) {
            guardarVisto(local, visto);
            local.commit();
            return;
        }
        const FirmasDoQuadro grupos = firmasDasLinhas(local, dias, tudo ? nullptr : &diasDeNovo);
        FirmasDoQuadro gruposAntes;
        std::set<ChaveDoComunicado> todos;
        for (const auto& [chave, grupo] : guardadas) {
            if (chave.second.isEmpty())
                continue;
            if (diasDeNovo.contains(chave.first))
                gruposAntes.insert({chave, grupo});
            else
                todos.insert(grupo.dono);
        }
        for (const auto& [chave, grupo] : grupos)
            todos.insert(grupo.dono);
        const std::set<ChaveDoComunicado> mudados = comunicadosMudados(grupos, gruposAntes);
        // The classes changed: every announcement's lines by class again,
        // from the devices kept.
        const std::set<ChaveDoComunicado>& porTurma = antes != agora ? todos : mudados;
        // Cut from here on where the tables keep no transaction, the board
        // is left unread.
        local.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(jobs::tabelaDoQuadro, QLatin1String(marca)));
        if (tudo) {
            local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDoQuadro));
            local.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDasLeiturasDoQuadro));
        }
        // The fingerprints as the rows were before they are read: a row that
        // changes meanwhile leaves its announcement to be read again.
        guardarFirmas(local, {&dosDias, &grupos}, tudo ? nullptr : &diasDeNovo);
        const bool lembretes =
            local.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(jobs::tabelaDosLembretes)).rowCount() > 0;
        // The days of each announcement's rows, then and now.
        std::map<QString, std::set<QString>> diasDe;
        for (const FirmasDoQuadro* deles : {&grupos, &guardadas}) {
            for (const auto& [chave, grupo] : *deles) {
                if (!chave.second.isEmpty())
                    diasDe[tupla(grupo.dono)].insert(db::literalAsIs(chave.first));
            }
        }
        db::forEachBatch(local, tuplas(mudados), comunicadosPorPasso, [&](const QStringList& lote) {
            const QString estes = lote.join(QLatin1Char(','));
            std::set<QString> seusDias;
            for (const QString& comunicado : lote)
                seusDias.insert(diasDe[comunicado].cbegin(), diasDe[comunicado].cend());
            seusDias.insert(QStringLiteral("NULL"));
            if (!tudo)
                local.execute(QStringLiteral("DELETE FROM %1 WHERE (dia, chave) IN (%2)")
                                  .arg(jobs::tabelaDasLeiturasDoQuadro, estes));
            local.executeBound(QString::fromLatin1(guardarLeituras)
                                   .arg(QLatin1String(lembretes ? comOsLembretes : semLembretes), estes,
                                        QStringList(seusDias.cbegin(), seusDias.cend()).join(QLatin1Char(','))),
                               {QByteArray::number(dias)});
            progresso.eventos();
        });
        db::forEachBatch(local, tuplas(porTurma), comunicadosPorPasso, [&](const QStringList& lote) {
            const QString estes = lote.join(QLatin1Char(','));
            if (!tudo)
                local.execute(QStringLiteral("DELETE FROM %1 WHERE (dia, chave) IN (%2) AND codturma <> -1")
                                  .arg(jobs::tabelaDoQuadro, estes));
            local.executeBound(QString::fromLatin1(guardar).arg(estes), {ano.toUtf8()});
            progresso.eventos();
        });
        // Before the marker: where the tables keep no transaction, a board
        // with its marker says when it was made too.
        guardarVisto(local, visto);
        local.executeBound(QStringLiteral("INSERT INTO %1 (dia, chave, codturma, texto, alunos, aparelhos, lidos,"
                                          " pendentes, lembretes) VALUES ('1000-01-01', '', -1, ?, 0, 0, 0, 0, 0)")
                               .arg(jobs::tabelaDoQuadro),
                           {agora.toUtf8()});
        local.commit();
    } catch (...) {
        local.rollback();
        throw;
    }
}

QString guardarQuadroSeDer(db::Connection& local, const QString& ano, int dias, jobs::Andamento* andamento)
{
    try {
        guardarQuadro(local, ano, dias, andamento);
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

namespace {

// The lines kept, of one class or all, with no question about the rows.
std::vector<LinhaDoQuadro> linhasGuardadas(db::Connection& local, int dias, int acompanhados,
                                           const FiltroDeTurma& filtro)
{
    std::vector<db::Cell> parametros{QByteArray::number(acompanhados), QByteArray::number(dias)};
    if (filtro.codturma > 0)
        parametros.push_back(QByteArray::number(filtro.codturma));
    const db::ResultSet r = local.queryBound(QString::fromLatin1(ler).arg(
                                                 QLatin1String(filtro.codturma > 0 ? " AND codturma = ?" : "")),
                                             parametros);
    std::vector<LinhaDoQuadro> linhas = linhasDoQuadro(r);
    for (LinhaDoQuadro& linha : linhas)
        linha.guardada = true;
    return linhas;
}

// Kept for these very days and the year's classes as they are.
bool feitoPara(db::Connection& local, const std::map<int, QString>& marcas, const QString& ano, int dias)
{
    const auto feito = marcas.find(-1);
    return feito != marcas.end() && feito->second == marcaDe(local, ano, dias);
}

} // namespace

std::optional<std::vector<LinhaDoQuadro>> quadroGuardado(db::Connection& local, int dias, int acompanhados,
                                                         const FiltroDeTurma& filtro)
{
    const std::optional<std::map<int, QString>> marcas = marcasGuardadas(local);
    if (!marcas || !feitoPara(local, *marcas, filtro.ano, dias))
        return std::nullopt;
    // Every date and text's rows as they were then.
    try {
        if (!diasMudados(firmasDosDias(local, dias), firmasGuardadas(local)).empty())
            return std::nullopt;
    } catch (const db::Error& erro) {
        if (erro.code() == tabelaQueFalta && local.connected())
            return std::nullopt;
        throw;
    }
    return linhasGuardadas(local, dias, acompanhados, filtro);
}

bool quadroEmDiaParaAba(db::Connection& local, const QString& ano, int dias)
{
    const std::optional<std::map<int, QString>> marcas = marcasGuardadas(local);
    if (!marcas || !feitoPara(local, *marcas, ano, dias))
        return false;
    const auto visto = marcas->find(-2);
    if (visto != marcas->end()) {
        if (nadaEscritoDesde(local, dias, visto->second))
            return true;
    }
    try {
        return diasMudados(firmasDosDias(local, dias), firmasGuardadas(local)).empty();
    } catch (const db::Error& erro) {
        if (erro.code() == tabelaQueFalta && local.connected())
            return false;
        throw;
    }
}

std::vector<LinhaDoQuadro> quadroDaAba(db::Connection& local, int dias, int acompanhados, const FiltroDeTurma& filtro,
                                       bool conferido)
{
    if (conferido) {
        const std::optional<std::map<int, QString>> marcas = marcasGuardadas(local);
        if (marcas && feitoPara(local, *marcas, filtro.ano, dias))
            return linhasGuardadas(local, dias, acompanhados, filtro);
    }
    if (quadroEmDiaParaAba(local, filtro.ano, dias))
        return linhasGuardadas(local, dias, acompanhados, filtro);
    // Made here, as a run would; read as summed from the rows where it
    // cannot be (a user without rights on the tables).
    if (guardarQuadroSeDer(local, filtro.ano, dias).isEmpty()) {
        const std::optional<std::map<int, QString>> marcas = marcasGuardadas(local);
        if (marcas && feitoPara(local, *marcas, filtro.ano, dias))
            return linhasGuardadas(local, dias, acompanhados, filtro);
    }
    return quadroSomado(local, dias, acompanhados, filtro);
}

} // namespace announcements
