/*
 * Builds SQL over cadcomunicado and turns the answers into the reading board, one line per
 * announcement, and into its detail, one entry per student and device. Each read follows one path:
 * a builder pairs a statement's text with the values for its placeholders, lerComOuSemLembretes()
 * runs it, and linhasDoQuadro() or leiturasDe() picks the cells by column number. A statement's
 * column order and the functions that read it must therefore change together, as must its
 * placeholders and the order of the bound values. The date and key in a board line are what leads
 * back to that announcement's devices. quadroDeLeituras() prefers a kept board to summing the
 * rows, and the flag on each line decides where its devices are read from.
 */
#include "announcements/Quadro.h"

#include "announcements/QuadroGuardado.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <functional>
#include <map>

#include <QStringList>

namespace announcements {

namespace {

// Each row of cadcomunicado with the announcement it belongs to: its own
// date and text's MD5, or, for a reminder's row, those of the announcement
// it reminds of. Rows are told apart by the text's MD5, not by the text
// itself: the column's collation would take texts that differ only in case
// or accents for one, and the server groups long texts by their first
// max_sort_length bytes only.
const char* const comOsLembretes =
    "LEFT JOIN peraluz_lembretes l ON l.dia = c.dtComunicado AND l.chave = MD5(c.Comunicado)";
// Where the user may not make peraluz_lembretes: no reminder.
const char* const semLembretes =
    "LEFT JOIN (SELECT CAST(NULL AS DATE) dia, CAST(NULL AS CHAR(32)) chave, CAST(NULL AS DATE) dia_original,"
    " CAST(NULL AS CHAR(32)) chave_original FROM DUAL WHERE 1 = 0) l ON 1 = 0";

// A guardian's device, once per announcement whichever of its rows reached it.
const char* const aparelho = "CONCAT(IFNULL(c.CodCli, ''), '|', IFNULL(c.IMEI, ''))";

// The rows of one announcement and its reminders' make one line. MIN() of
// texts that are all the same is that text. %1 the reminders' join, %2 the
// class's condition, %3 the device.
const char* const quadro =
    "SELECT MIN(IF(l.dia IS NULL, c.Comunicado, NULL)),"
    " DATE_FORMAT(MIN(IFNULL(l.dia_original, c.dtComunicado)), '%Y-%m-%d'),"
    " DATE_FORMAT(MIN(IF(l.dia IS NULL, c.HrComunicado, NULL)), '%H:%i:%s'),"
    " MIN(IFNULL(l.chave_original, MD5(c.Comunicado))),"
    " COUNT(DISTINCT c.CodCli), COUNT(DISTINCT IF(c.Enviado <=> 'S', %3, NULL)),"
    " COUNT(DISTINCT IF(c.Enviado <=> 'S' AND c.DtLido IS NOT NULL, %3, NULL)), SUM(NOT (c.Enviado <=> 'S')),"
    " MIN(IFNULL(l.dia_original, c.dtComunicado)) > CURRENT_DATE - INTERVAL ? DAY, SUM(l.dia IS NOT NULL)"
    " FROM cadcomunicado c %1"
    " WHERE c.dtComunicado > CURRENT_DATE - INTERVAL ? DAY%2"
    " GROUP BY IFNULL(l.dia_original, c.dtComunicado), IFNULL(l.chave_original, MD5(c.Comunicado))"
    " HAVING SUM(l.dia IS NULL) > 0"
    " ORDER BY MIN(IFNULL(l.dia_original, c.dtComunicado)) DESC, MIN(IF(l.dia IS NULL, c.HrComunicado, NULL)) DESC,"
    " MIN(IFNULL(l.chave_original, MD5(c.Comunicado)))";

// The students of one class in the school year.
const char* const daTurma =
    " AND c.CodCli IN (SELECT m.codcli FROM cadmatricula m WHERE m.periodoletivo = ? AND m.codturma = ?)";

// One row per student and device. The student may have left cadcliente
// since: the row stays, nameless, after those with a name. The first read
// of the announcement or of a reminder is the one shown.
const char* const leituras =
    "SELECT c.CodCli, MIN(cl.cliente), MIN(cl.IMEIPai), MIN(cl.IMEIMae), MIN(cl.IMEIResponsavel), c.IMEI,"
    " MAX(c.Enviado <=> 'S'),"
    " DATE_FORMAT(MIN(IF(c.Enviado <=> 'S', TIMESTAMP(c.DtLido, IFNULL(c.HrLido, '00:00:00')), NULL)), '%Y-%m-%d'),"
    " DATE_FORMAT(MIN(IF(c.Enviado <=> 'S', TIMESTAMP(c.DtLido, IFNULL(c.HrLido, '00:00:00')), NULL)), '%H:%i:%s'),"
    " MIN(t.turma), MIN(cl.telpai), MIN(cl.telmae), MIN(cl.resp_celular), MIN(cl.resp_fone), MIN(cl.tel1),"
    " DATE_FORMAT(MIN(IFNULL(l.dia_original, c.dtComunicado)), '%Y-%m-%d'), MIN(IFNULL(l.chave_original, MD5(c.Comunicado))),"
    " MIN(c.Enviado <=> 'S')"
    " FROM cadcomunicado c %1"
    " LEFT JOIN cadcliente cl ON cl.codcli = c.CodCli"
    " LEFT JOIN (SELECT codcli, MIN(codturma) codturma FROM cadmatricula WHERE periodoletivo = ? GROUP BY codcli) m"
    " ON m.codcli = c.CodCli"
    " LEFT JOIN cadturmas t ON t.codturmas = m.codturma"
    " WHERE %3%2"
    " GROUP BY IFNULL(l.dia_original, c.dtComunicado), IFNULL(l.chave_original, MD5(c.Comunicado)), c.CodCli, c.IMEI"
    " ORDER BY MIN(IFNULL(l.dia_original, c.dtComunicado)) DESC, MIN(IFNULL(l.chave_original, MD5(c.Comunicado))),"
    " MAX(c.Enviado <=> 'S' AND c.DtLido IS NOT NULL),"
    " MIN(IF(c.Enviado <=> 'S', TIMESTAMP(c.DtLido, IFNULL(c.HrLido, '00:00:00')), NULL)),"
    " MIN(cl.cliente) IS NULL, MIN(cl.cliente), c.CodCli, c.IMEI";

// The devices of one announcement as the board kept them, with the student
// as cadcliente has them now.
const char* const leiturasGuardadas =
    "SELECT q.codcli, cl.cliente, cl.IMEIPai, cl.IMEIMae, cl.IMEIResponsavel, NULLIF(q.imei, ''), q.enviado,"
    " DATE_FORMAT(q.lido, '%Y-%m-%d'), DATE_FORMAT(q.lido, '%H:%i:%s'), t.turma, cl.telpai, cl.telmae,"
    " cl.resp_celular, cl.resp_fone, cl.tel1, DATE_FORMAT(q.dia, '%Y-%m-%d'), q.chave, q.pendentes = 0"
    " FROM peraluz_quadro_leituras q"
    " LEFT JOIN cadcliente cl ON cl.codcli = q.codcli"
    " LEFT JOIN (SELECT codcli, MIN(codturma) codturma FROM cadmatricula WHERE periodoletivo = ? GROUP BY codcli) m"
    " ON m.codcli = q.codcli"
    " LEFT JOIN cadturmas t ON t.codturmas = m.codturma"
    " WHERE q.dia = ? AND q.chave = ?%1"
    " ORDER BY q.enviado AND q.lido IS NOT NULL, q.lido, cl.cliente IS NULL, cl.cliente, q.codcli, q.imei";

// The rows of one announcement and of its reminders.
const char* const doComunicado =
    "((l.dia IS NULL AND c.dtComunicado = ? AND MD5(c.Comunicado) <=> ?) OR (l.dia_original = ? AND l.chave_original <=> ?))";
// Those of the announcements of the last days.
const char* const dosDias = "IFNULL(l.dia_original, c.dtComunicado) > CURRENT_DATE - INTERVAL ? DAY";

// The school year as a bound value, NULL when the filter names none. A comparison with NULL
// matches no row in SQL, so without a year the joined statements still list the students but give
// them no class, and a filter by class finds nobody.
db::Cell doAno(const FiltroDeTurma& filtro)
{
    if (filtro.ano.isEmpty())
        return std::nullopt;
    return filtro.ano.toUtf8();
}

// The guardian's phone, the student's own where the slot's is not written.
QString telefoneDo(const QString& responsavel, const db::ResultSet& r, std::size_t linha)
{
    // Takes the first number that is not blank, trimmed, so the order of each list below is the
    // order of preference. A field holding only spaces counts as not written.
    const auto primeiro = [](std::initializer_list<QString> telefones) {
        for (const QString& telefone : telefones) {
            if (!telefone.trimmed().isEmpty())
                return telefone.trimmed();
        }
        return QString();
    };
    // Columns 10 to 14 are telpai, telmae, resp_celular, resp_fone and tel1, at the same places in
    // both detail statements. A "MÃE" device whose telmae is blank gets tel1, never the father's
    // number.
    if (responsavel == QStringLiteral("PAI"))
        return primeiro({r.text(linha, 10), r.text(linha, 14)});
    if (responsavel == QStringLiteral("MÃE"))
        return primeiro({r.text(linha, 11), r.text(linha, 14)});
    if (responsavel == QStringLiteral("RESPONSÁVEL"))
        return primeiro({r.text(linha, 12), r.text(linha, 13), r.text(linha, 14)});
    // The device matches none of the student's present slots, so no guardian's phone can be picked
    // and only the student's own is left.
    return primeiro({r.text(linha, 14)});
}

// Runs the statement with the reminders; again without them where the
// table is not there.
db::ResultSet lerComOuSemLembretes(db::Connection& local, const std::function<ComandoDoQuadro(bool)>& comando)
{
    // The second attempt runs outside the try: if the table that is missing is another one, the
    // same error comes up again there and reaches the caller.
    constexpr unsigned tabelaQueFalta = 1146; // ER_NO_SUCH_TABLE
    try {
        const ComandoDoQuadro com = comando(true);
        return local.queryBound(com.texto, com.parametros);
    } catch (const db::Error& erro) {
        // Only a missing table on a live connection is worth a second attempt; any other error
        // would be hidden or repeated by it.
        if (erro.code() != tabelaQueFalta || !local.connected())
            throw;
    }
    // The join without reminders yields NULL in every l column, so each IFNULL falls back to the
    // row's own date and MD5. Placeholders are the same in both forms, hence the same values are
    // bound.
    const ComandoDoQuadro sem = comando(false);
    return local.queryBound(sem.texto, sem.parametros);
}

// A NULL cell, or one that is not a whole number, reads as 0.
int numeroDe(const db::ResultSet& linhas, std::size_t linha, std::size_t coluna)
{
    return linhas.value(linha, coluna).value_or(QByteArrayView()).toByteArray().toInt();
}

// The text on one line of the console, cut to `largura` characters.
QString numaLinha(const QString& texto, qsizetype largura)
{
    // Line breaks and runs of spaces become single spaces before measuring, so an announcement of
    // several paragraphs still takes one row of the table.
    const QString linha = texto.simplified();
    if (linha.size() <= largura)
        return linha;
    // The ellipsis takes one of the places: with a width of 60, a longer text keeps 59 characters.
    return linha.left(largura - 1) + QStringLiteral("…");
}

} // namespace

// The rows of the leituras statement, as the board reads them.
static std::vector<LeituraDoAluno> leiturasDe(const db::ResultSet& resultado);

// Multiplies before dividing, since lidos / aparelhos alone would be 0 for anything short of all.
// 2 of 3 gives 200 / 3 = 66, and 199 of 200 gives 99. The wider type keeps the product from
// overflowing an int.
int LinhaDoQuadro::percentual() const
{
    if (aparelhos <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(lidos) * 100 / aparelhos);
}

// The values follow the placeholders as they appear in the text: the followed days come first
// because they sit in the SELECT list, then the days of the WHERE. The comparison is strict, so 1
// day is today alone and 30 are today and the 29 before. Here the WHERE looks at each row's own
// date; a recent reminder of an announcement older than the window forms a group with no row of
// its own, which the HAVING drops.
ComandoDoQuadro comandoDoQuadro(int dias, int acompanhados, const FiltroDeTurma& filtro, bool comLembretes)
{
    ComandoDoQuadro comando{QString::fromLatin1(quadro).arg(QLatin1String(comLembretes ? comOsLembretes : semLembretes),
                                                            QLatin1String(filtro.codturma > 0 ? daTurma : ""),
                                                            QLatin1String(aparelho)),
                            {QByteArray::number(acompanhados), QByteArray::number(dias)}};
    // The class condition closes the WHERE and holds two placeholders, year and then class, so
    // both values go after the days.
    if (filtro.codturma > 0) {
        comando.parametros.push_back(doAno(filtro));
        comando.parametros.push_back(QByteArray::number(filtro.codturma));
    }
    return comando;
}

// The year is bound first because the enrolment join stands before the WHERE. Date and key go in
// twice, once for the announcement's own rows and once for those of its reminders. The key is
// compared with <=>, so an announcement with a NULL text, which has no key, still finds its rows.
ComandoDoQuadro comandoDasLeituras(const LinhaDoQuadro& linha, const FiltroDeTurma& filtro, bool comLembretes)
{
    const QByteArray dia = linha.data.toString(Qt::ISODate).toLatin1();
    ComandoDoQuadro comando{
        QString::fromLatin1(leituras).arg(QLatin1String(comLembretes ? comOsLembretes : semLembretes),
                                          QLatin1String(filtro.codturma > 0 ? " AND m.codturma = ?" : ""),
                                          QLatin1String(doComunicado)),
        {doAno(filtro), dia, linha.chave, dia, linha.chave}};
    // Bound last, as the class condition is added after the announcement's. It tests the one class
    // the join picked for the student, the lowest codturma of the year, while the board's
    // condition accepts any class the student is enrolled in.
    if (filtro.codturma > 0)
        comando.parametros.push_back(QByteArray::number(filtro.codturma));
    return comando;
}

// Same columns as comandoDasLeituras(), with a window of days in place of one announcement. The
// window is on the original date: a reminder sent today of an announcement from 40 days ago stays
// out of a 30-day reading.
ComandoDoQuadro comandoDasLeiturasDosDias(int dias, const FiltroDeTurma& filtro, bool comLembretes)
{
    ComandoDoQuadro comando{
        QString::fromLatin1(leituras).arg(QLatin1String(comLembretes ? comOsLembretes : semLembretes),
                                          QLatin1String(filtro.codturma > 0 ? " AND m.codturma = ?" : ""),
                                          QLatin1String(dosDias)),
        {doAno(filtro), QByteArray::number(dias)}};
    if (filtro.codturma > 0)
        comando.parametros.push_back(QByteArray::number(filtro.codturma));
    return comando;
}

QString responsavelDoAparelho(const QString& imei, const QString& imeiPai, const QString& imeiMae,
                              const QString& imeiResponsavel)
{
    // Must come before the comparisons: an empty IMEI would equal an empty slot and be named as
    // that guardian.
    if (imei.isEmpty())
        return QString();
    // When one IMEI fills two slots, the earlier test wins, so a device shared by father and
    // mother is "PAI". The same order decides which phone telefoneDo() gives.
    if (imei == imeiPai)
        return QStringLiteral("PAI");
    if (imei == imeiMae)
        return QStringLiteral("MÃE");
    if (imei == imeiResponsavel)
        return QStringLiteral("RESPONSÁVEL");
    return QString();
}

std::vector<LinhaDoQuadro> quadroDeLeituras(db::Connection& local, int dias, int acompanhados,
                                            const FiltroDeTurma& filtro)
{
    // Only the absence of a kept board leads to the summing; a kept board with no lines is an
    // answer too, and is returned as it is.
    if (std::optional<std::vector<LinhaDoQuadro>> guardado = quadroGuardado(local, dias, acompanhados, filtro))
        return std::move(*guardado);
    return quadroSomado(local, dias, acompanhados, filtro);
}

std::vector<LinhaDoQuadro> quadroSomado(db::Connection& local, int dias, int acompanhados, const FiltroDeTurma& filtro)
{
    // The lambda may run twice, with and then without the reminders, so it builds a fresh
    // statement each time.
    const db::ResultSet resultado = lerComOuSemLembretes(local, [&](bool comLembretes) {
        return comandoDoQuadro(dias, acompanhados, filtro, comLembretes);
    });
    return linhasDoQuadro(resultado);
}

// Reads the first ten columns by position and ignores what follows them. It leaves guardada at
// false, so whoever reads a kept board through here has to mark the lines for
// leiturasDoComunicado() to use the kept devices.
std::vector<LinhaDoQuadro> linhasDoQuadro(const db::ResultSet& resultado)
{
    std::vector<LinhaDoQuadro> linhas;
    linhas.reserve(resultado.rowCount());
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        LinhaDoQuadro linha;
        linha.texto = resultado.text(r, 0);
        linha.data = QDate::fromString(resultado.text(r, 1), Qt::ISODate);
        linha.hora = QTime::fromString(resultado.text(r, 2), Qt::ISODate);
        // A NULL key stays unset instead of becoming an empty one: comandoDasLeituras() needs the
        // NULL to match a NULL text.
        if (const auto chave = resultado.value(r, 3))
            linha.chave = chave->toByteArray();
        linha.alunos = numeroDe(resultado, r, 4);
        linha.aparelhos = numeroDe(resultado, r, 5);
        linha.lidos = numeroDe(resultado, r, 6);
        linha.pendentes = numeroDe(resultado, r, 7);
        linha.acompanhada = numeroDe(resultado, r, 8) == 1;
        linha.lembretes = numeroDe(resultado, r, 9);
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

std::vector<LeituraDoAluno> leiturasDoComunicado(db::Connection& local, const LinhaDoQuadro& linha,
                                                 const FiltroDeTurma& filtro)
{
    // A kept line takes its devices from the kept table, so that the detail agrees with the counts
    // above it. This statement does not use the reminders' table and runs without the second
    // attempt.
    if (linha.guardada) {
        // Here the key is compared with a plain =, which a NULL never satisfies, so "-" stands for
        // a text with no key; no MD5 in hex can be equal to it.
        std::vector<db::Cell> parametros{doAno(filtro), linha.data.toString(Qt::ISODate).toLatin1(),
                                         linha.chave.value_or(QByteArray("-"))};
        if (filtro.codturma > 0)
            parametros.push_back(QByteArray::number(filtro.codturma));
        return leiturasDe(local.queryBound(
            QString::fromLatin1(leiturasGuardadas).arg(QLatin1String(filtro.codturma > 0 ? " AND m.codturma = ?" : "")),
            parametros));
    }
    const db::ResultSet resultado = lerComOuSemLembretes(local, [&](bool comLembretes) {
        return comandoDasLeituras(linha, filtro, comLembretes);
    });
    return leiturasDe(resultado);
}

std::map<std::pair<QDate, QByteArray>, std::vector<LeituraDoAluno>> leiturasDosDias(db::Connection& local, int dias,
                                                                                    const FiltroDeTurma& filtro)
{
    const db::ResultSet resultado = lerComOuSemLembretes(local, [&](bool comLembretes) {
        return comandoDasLeiturasDosDias(dias, filtro, comLembretes);
    });
    // The map goes by ascending date and then key, so walking it gives the oldest announcement
    // first, the reverse of the statement. Within each announcement the devices keep the
    // statement's order, unread first.
    std::map<std::pair<QDate, QByteArray>, std::vector<LeituraDoAluno>> porComunicado;
    std::vector<LeituraDoAluno> todas = leiturasDe(resultado);
    // leiturasDe() makes exactly one entry per row and skips none, so entry r and row r are the
    // same device. The announcement's date and key, in columns 15 and 16, are not part of the
    // entry and are taken from the row.
    for (std::size_t r = 0; r < todas.size(); ++r) {
        porComunicado[{QDate::fromString(resultado.text(r, 15), Qt::ISODate),
                       resultado.value(r, 16).value_or(QByteArrayView()).toByteArray()}]
            .push_back(std::move(todas[r]));
    }
    return porComunicado;
}

// Serves three statements, the two over cadcomunicado and the one over the kept devices, which
// must keep the same 18 columns in the same order.
static std::vector<LeituraDoAluno> leiturasDe(const db::ResultSet& resultado)
{
    std::vector<LeituraDoAluno> alunos;
    alunos.reserve(resultado.rowCount());
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        LeituraDoAluno aluno;
        aluno.codcli = resultado.text(r, 0);
        aluno.aluno = resultado.text(r, 1);
        aluno.imei = resultado.text(r, 5);
        aluno.responsavel = responsavelDoAparelho(aluno.imei, resultado.text(r, 2), resultado.text(r, 3),
                                                  resultado.text(r, 4));
        // Columns 6 and 17 are the greatest and the least of the same test over the rows grouped
        // for a device. With the announcement sent and its reminder still waiting they are 1 and
        // 0, so enviado and aEnviar are both true.
        aluno.enviado = numeroDe(resultado, r, 6) == 1;
        aluno.aEnviar = numeroDe(resultado, r, 17) == 0;
        aluno.lidoEm = QDate::fromString(resultado.text(r, 7), Qt::ISODate);
        aluno.hora = QTime::fromString(resultado.text(r, 8), Qt::ISODate);
        aluno.turma = resultado.text(r, 9);
        // Needs responsavel already filled in, as it decides which phone columns are tried.
        aluno.telefone = telefoneDo(aluno.responsavel, resultado, r);
        aluno.slotsAtuais = {resultado.text(r, 2), resultado.text(r, 3), resultado.text(r, 4)};
        alunos.push_back(std::move(aluno));
    }
    return alunos;
}

QString textoDoPercentual(int percentual)
{
    return QString::number(percentual) + QLatin1Char('%');
}

QString leiturasNaoAcompanhadas(int acompanhados)
{
    return QStringLiteral("comunicado de antes dos últimos %1 dia(s): as leituras dele não são mais buscadas na"
                          " nuvem, e quem aparece sem ler pode ter lido depois")
        .arg(acompanhados);
}

QString tabelaDoQuadro(const std::vector<LinhaDoQuadro>& linhas, int acompanhados)
{
    // Header and lines go through the same lambda, so a change of width reaches both. Padding
    // never cuts a value, and the text goes last because its length varies.
    const auto linhaDaTabela = [](const QString& data, const QString& hora, const QString& alunos,
                                  const QString& aparelhos, const QString& lidos, const QString& percentual,
                                  const QString& pendentes, const QString& texto) {
        const QString entre = QStringLiteral("  ");
        return data.leftJustified(10) + entre + hora.leftJustified(5) + entre + alunos.rightJustified(6) + entre
             + aparelhos.rightJustified(9) + entre + lidos.rightJustified(5) + entre + percentual.rightJustified(4)
             + entre + pendentes.rightJustified(8) + entre + texto + QLatin1Char('\n');
    };
    QString tabela = linhaDaTabela(QStringLiteral("DATA"), QStringLiteral("HORA"), QStringLiteral("ALUNOS"),
                                   QStringLiteral("APARELHOS"), QStringLiteral("LIDOS"), QStringLiteral("%"),
                                   QStringLiteral("A ENVIAR"), QStringLiteral("COMUNICADO"));
    // Remembers whether any line got a "*", so the explanation is written once after the table, or
    // not at all.
    bool algumaSemAcompanhar = false;
    for (const LinhaDoQuadro& linha : linhas) {
        algumaSemAcompanhar = algumaSemAcompanhar || !linha.acompanhada;
        // The "*" is joined to the percentage before the padding and counts in the column's width:
        // "85%*" fills its 4 places.
        tabela += linhaDaTabela(linha.data.toString(QStringLiteral("dd/MM/yyyy")),
                                linha.hora.toString(QStringLiteral("HH:mm")), QString::number(linha.alunos),
                                QString::number(linha.aparelhos), QString::number(linha.lidos),
                                textoDoPercentual(linha.percentual())
                                    + (linha.acompanhada ? QString() : QStringLiteral("*")),
                                QString::number(linha.pendentes), numaLinha(linha.texto, 60));
    }
    if (algumaSemAcompanhar)
        tabela += QStringLiteral("* ") + leiturasNaoAcompanhadas(acompanhados) + QLatin1Char('\n');
    return tabela;
}

} // namespace announcements
