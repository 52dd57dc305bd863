/*
 * Builds the SQL that searches the devices in cadaparelho and matches them to students by
 * telephone; it runs nothing and returns each statement as a list of lines. The statements about a
 * set of devices share condicao(), which picks the rows, and resumoDaLinha(), which digests one
 * row, so that a summary of the set and its rows can be compared. Known keys and the year are
 * pasted in as they come, so callers must pass them ready for SQL, while key column names go
 * through db::quoted().
 */
#include "devices/Aparelhos.h"

#include "db/Schema.h"

namespace devices {

namespace {

// The pattern of a LIKE that finds the escaped text anywhere.
QString contendo(const QString& textoEscapado)
{
    // An empty text gives '%%', which matches every value but NULL.
    return db::literalAsIs(QLatin1Char('%') + textoEscapado + QLatin1Char('%'));
}

} // namespace

QStringList sqlPesquisa(const QString& textoEscapado)
{
    return {QStringLiteral("select * from cadaparelho"),
            QStringLiteral(" where (responsavel like ") + contendo(textoEscapado),
            QStringLiteral(" or tel like ") + contendo(textoEscapado) + QLatin1Char(')'),
            QStringLiteral("order by responsavel")};
}

// Takes the first 16 hex digits of the MD5, 64 bits, as an unsigned number that bit_xor can
// combine. CONCAT_WS skips NULLs, hence the IFNULLs and flags: a NULL tel adds 1 and an empty
// text, an empty one 0 and an empty text. The key is part of it, so two devices with equal data do
// not cancel out in the xor. A change in a column not listed here leaves the digest as it was.
QString resumoDaLinha(const QString& chave)
{
    // NULLs told apart from empty texts.
    return QStringLiteral("CAST(CONV(LEFT(MD5(CONCAT_WS(CHAR(9), %1, imei IS NULL, IFNULL(imei, ''), tel IS NULL,"
                          " IFNULL(tel, ''), responsavel IS NULL, IFNULL(responsavel, ''))), 16), 16, 10) AS UNSIGNED)")
        .arg(chave);
}

namespace {

// With limite 100 and the known keys 3 and 8: key > 100 or key in (3,8). An empty list drops the
// second half, since "in ()" is a syntax error. The "or" has no brackets, so a condition added
// after it with "and" would bind to the second half only.
QString condicao(const QString& chave, const QStringList& conhecidas, qint64 limite)
{
    QString onde = QStringLiteral(" where %1 > %2").arg(chave).arg(limite);
    if (!conhecidas.isEmpty())
        onde += QStringLiteral(" or %1 in (%2)").arg(chave, conhecidas.join(QLatin1Char(',')));
    return onde;
}

} // namespace

QStringList sqlConjunto(const QString& chave, const QStringList& conhecidas, qint64 limite)
{
    const QString coluna = db::quoted(chave);
    // The server has no order of its own among equal names, and the one it
    // gives changes with the rows it reads: the devices already known keep
    // the order they had, so that one slot does not go from one device to
    // the other between two runs.
    QString ordem = QStringLiteral("order by responsavel, ");
    // field() gives the position from 1, or 0 for a key not in the list. Sorting by "= 0" first
    // puts the known ones ahead: with 8,3 known, equal names come as 8, 3, then 12.
    if (!conhecidas.isEmpty()) {
        const QString posicao = QStringLiteral("field(%1, %2)").arg(coluna, conhecidas.join(QLatin1Char(',')));
        ordem += QStringLiteral("%1 = 0, %1, ").arg(posicao);
    }
    // The key comes last in the order, to settle ties among new devices of the same name.
    return {QStringLiteral("select *, %1 as %2 from cadaparelho").arg(resumoDaLinha(coluna), colunaDoResumo),
            condicao(coluna, conhecidas, limite), ordem + coluna};
}

// Answers with one row. With keys 90 (known), 101 and 105, limite 100 and desde 103, the count is
// 3, the sum 1, and the last xor covers 105 alone. The maximum is taken over the whole table, not
// just the set. For an empty set the sum is NULL, not 0.
QStringList sqlResumoDoConjunto(const QString& chave, const QStringList& conhecidas, qint64 limite, qint64 desde)
{
    const QString coluna = db::quoted(chave);
    return {QStringLiteral("select (select max(%1) from cadaparelho), count(*), bit_xor(%2),")
                .arg(coluna, resumoDaLinha(coluna)),
            QStringLiteral(" sum(%1 > %3), bit_xor(if(%1 > %3, %2, cast(0 as unsigned))) from cadaparelho")
                .arg(coluna, resumoDaLinha(coluna))
                .arg(desde),
            condicao(coluna, conhecidas, limite)};
}

// The first range leaves out limite and takes in novoLimite: 100 and 200 give the keys 101 to 200.
// A row that is also above desde still comes once.
QStringList sqlNovosEDaMargem(const QString& chave, qint64 limite, qint64 novoLimite, qint64 desde)
{
    const QString coluna = db::quoted(chave);
    return {
        QStringLiteral("select %1, tel, %2 as %3 from cadaparelho").arg(coluna, resumoDaLinha(coluna), colunaDoResumo),
        QStringLiteral(" where (%1 > %2 and %1 <= %3) or %1 > %4").arg(coluna).arg(limite).arg(novoLimite).arg(desde)};
}

QStringList sqlPorChaves(const QStringList& chaves, const QString& chave)
{
    QStringList entre;
    for (const QString& oito : chaves)
        entre << db::literalAsIs(oito);
    // "in (NULL)" is valid and matches no row, so an empty list gives an empty result instead of a
    // syntax error.
    if (entre.isEmpty())
        entre << QStringLiteral("NULL");
    return {QStringLiteral("select * from cadaparelho"),
            QStringLiteral(" where %1 in (%2)").arg(colunaDaChaveDeTelefone, entre.join(QLatin1Char(','))),
            chave.isEmpty() ? QStringLiteral("order by responsavel")
                            : QStringLiteral("order by responsavel, %1").arg(db::quoted(chave))};
}

// Finds the keys in tel itself, without the stored key column that sqlPorChaves() uses. Nothing
// ties the pattern to the start, so 12345678 also finds "(11) 1234-5678". The rows come in no set
// order, and chave is used only when todasAsColunas is false.
QStringList sqlPorPadroesDasChaves(const QStringList& chaves, const QString& chave, bool todasAsColunas)
{
    // The eight digits in order, anything but a digit between them and
    // after the last.
    QStringList padroes;
    for (const QString& oito : chaves) {
        QString padrao;
        for (const QChar digito : oito)
            padrao += digito + QStringLiteral("[^0-9]*");
        padroes << QStringLiteral("tel regexp ") + db::literalAsIs(padrao + QLatin1Char('$'));
    }
    if (padroes.isEmpty())
        padroes << QStringLiteral("false");
    return {todasAsColunas ? QStringLiteral("select * from cadaparelho")
                           : QStringLiteral("select %1, imei, tel from cadaparelho").arg(db::quoted(chave)),
            QStringLiteral(" where ") + padroes.join(QStringLiteral(" or "))};
}

QString slot(Responsavel responsavel)
{
    switch (responsavel) {
    case Responsavel::Pai:
        return QStringLiteral("IMEIPai");
    case Responsavel::Mae:
        return QStringLiteral("IMEIMae");
    case Responsavel::Responsavel:
        break;
    }
    // Outside the switch, so that every path returns a column.
    return QStringLiteral("IMEIResponsavel");
}

QStringList sqlAlunosDoTelefone(Responsavel responsavel, const QString& ano, const QString& chave)
{
    QStringList sql{
        QStringLiteral("SELECT  cadcliente.codcli, cadcliente.cliente, cadcliente.IMEIPai,"),
        QStringLiteral(" cadcliente.IMEIMae, cadcliente.IMEIResponsavel,"),
        QStringLiteral(" cadcliente.tel1, cadcliente.tel2, cadcliente.tel3,"),
        QStringLiteral(" cadcliente.telpai, cadcliente.telemppai, cadcliente.telcontatopai,"),
        QStringLiteral(" cadcliente.telmae, cadcliente.telampmae, cadcliente.telcontatomae,"),
        QStringLiteral(" cadcliente.telcontato, cadcliente.resp_fone, cadcliente.resp_celular"),
        QStringLiteral(" FROM cadmatricula,cadcliente"),
        QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
        QStringLiteral(" and cadmatricula.periodoletivo=") + ano,
    };
    // Hyphens are dropped from the stored number before its end is compared, so chave must not
    // contain any.
    const auto ends = [&chave](const char* start, const char* column) {
        return QLatin1String(start) + QStringLiteral("replace(cadcliente.%1,'-','') like ").arg(QLatin1String(column))
             + db::literalAsIs(QLatin1Char('%') + chave);
    };
    // The first column opens the bracket and the last closes it. Without it, the "or" would let in
    // students of other years and pairs of rows that do not belong together.
    switch (responsavel) {
    case Responsavel::Pai:
        sql << ends(" and      (", "telpai") << ends(" or     ", "telemppai")
            << ends(" or ", "telcontatopai") + QLatin1Char(')');
        break;
    case Responsavel::Mae:
        sql << ends(" and      (", "telmae") << ends(" or     ", "telampmae")
            << ends(" or ", "telcontatomae") + QLatin1Char(')');
        break;
    case Responsavel::Responsavel:
        sql << ends(" and      (", "resp_fone") << ends(" or ", "resp_celular") + QLatin1Char(')');
        break;
    }
    sql << QStringLiteral(" order by cadcliente.codcli");
    return sql;
}

// Has no telephone condition, so one reply can be matched against many devices. It must select
// every column that colunasDeTelefone() and slot() name.
QStringList sqlAlunosComTelefones(const QString& ano)
{
    return {QStringLiteral(
                "SELECT  cadcliente.codcli, cadcliente.IMEIPai, cadcliente.IMEIMae, cadcliente.IMEIResponsavel,"),
            QStringLiteral(" cadcliente.telpai, cadcliente.telemppai, cadcliente.telcontatopai,"),
            QStringLiteral(" cadcliente.telmae, cadcliente.telampmae, cadcliente.telcontatomae,"),
            QStringLiteral(" cadcliente.resp_fone, cadcliente.resp_celular"),
            QStringLiteral(" FROM cadmatricula,cadcliente"),
            QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
            QStringLiteral(" and cadmatricula.periodoletivo=") + ano,
            QStringLiteral(" order by cadcliente.codcli")};
}

// The same columns that sqlAlunosDoTelefone() compares for each responsavel; a change here belongs
// there too.
QStringList colunasDeTelefone(Responsavel responsavel)
{
    switch (responsavel) {
    case Responsavel::Pai:
        return {QStringLiteral("telpai"), QStringLiteral("telemppai"), QStringLiteral("telcontatopai")};
    case Responsavel::Mae:
        return {QStringLiteral("telmae"), QStringLiteral("telampmae"), QStringLiteral("telcontatomae")};
    case Responsavel::Responsavel:
        break;
    }
    return {QStringLiteral("resp_fone"), QStringLiteral("resp_celular")};
}

} // namespace devices
