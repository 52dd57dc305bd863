#include "grades/Notas.h"

#include "db/Schema.h"
#include "jobs/GatilhosDaNuvem.h"
#include "text/Normalizacao.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <vector>

namespace grades {

QStringList sqlExtracao(const QString& ano)
{
    const QString quoted = db::literalAsIs(ano);
    return {
        QStringLiteral(
            "select  cadempresa.fantasia, cadempresa.cnpj,  IMEIPai,IMEIMae,IMEIResponsavel,cadcliente.codcli,cadcliente.cliente,"),
        QStringLiteral(
            " caddisciplina.disciplina , ifnull(notas.m1,0) m1, ifnull(notas.m2,0) m2, ifnull(notas.m3,0) m3, ifnull(notas.m4,0) m4, ifnull(notas.media,0) media,"),
        QStringLiteral(" notas.premio,ifnull(notas.recuperacao,0) recuperacao , notas.situacao, cadturmas.turma,"),
        QStringLiteral(" cadturmas.turno,notas.codperiodo,caddisciplina.ordemboletim,"),
        QStringLiteral(" cadparametos.DtDigBimestre1,cadparametos.DtDigBimestre2,"),
        QStringLiteral(" cadparametos.DtDigBimestre3,cadparametos.DtDigBimestre4,"),
        QStringLiteral(" cadparametos.DtDigResultadoFinal,cadparametos.DtLimDigPremio"),
        QStringLiteral(" from cadcliente,cadmatricula,notas, caddisciplina,"),
        QStringLiteral(" cadturmas, cadempresa,cadparametos"),
        QStringLiteral(" where cadcliente.codcli= cadmatricula.codcli"),
        QStringLiteral(" and cadmatricula.periodoletivo=") + quoted,
        QStringLiteral(" and cadturmas.codturmas = notas.codturma"),
        QStringLiteral(" and notas.codperiodo=") + quoted,
        QStringLiteral(" and cadmatricula.status='cursando'"),
        QStringLiteral(" and notas.codcli= cadcliente.codcli"),
        QStringLiteral(" and notas.coddisciplina = caddisciplina.coddisciplina"),
        QStringLiteral(" and (length(trim(IMEIPai))>5 or length(trim(IMEIMae))>5 or length(trim(IMEIResponsavel))>5)"),
        QStringLiteral(" group by notas.coddisciplina, notas.codcli"),
        QStringLiteral(" order by cadturmas.turma,cadcliente.codcli"),
    };
}

QString modoDaSessaoLocal()
{
    // The list is wrapped in commas so that the mode is found as a whole word at the start, middle
    // or end. For example, 'ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES' becomes
    // ',ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,', the REPLACE leaves ',STRICT_TRANS_TABLES,' and
    // the TRIM takes off the outer commas.
    return QStringLiteral("sql_mode = TRIM(BOTH ',' FROM"
                          " REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',ONLY_FULL_GROUP_BY,', ','))");
}

namespace {

// Only the letters a to z; everything else stays as it is.
QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return text;
}

} // namespace

namespace {

// Each column of the cloud row: how its line of the single-row INSERT starts,
// and the value that follows (quoted values end the line with an apostrophe).
struct Coluna {
    const char* nome;
    // Carries its own separator: the first column starts with " set", the others with a comma, so
    // the lines make a statement when put one after the other.
    const char* inicio;
    // Ready to stand in a statement: already converted, and escaped and quoted where the column is
    // sent as text.
    QString valor;
};

std::vector<Coluna> colunas(const LinhaNota& l, const Escape& escape)
{
    using text::RetiraAcentuacao;
    using text::SoNumeros;
    using text::TrocaVirgula;
    const auto q = [&escape](const QString& value) { return db::literal(value, escape); };
    return {
        {"fantasia", " set fantasia=", q(RetiraAcentuacao(l.fantasia))},
        {"cnpj", ",  cnpj=", q(SoNumeros(l.cnpj))},
        {"imeiPai", ",  imeiPai=", q(l.imeiPai)},
        {"imeiMae", ",  imeiMae=", q(l.imeiMae)},
        {"imeiResponsavel", ",  imeiResponsavel=", q(l.imeiResponsavel)},
        {"codcli", ",  codcli=", q(l.codcli)},
        {"cliente", ",  cliente=", q(RetiraAcentuacao(l.cliente))},
        {"disciplina", ",  disciplina=", q(RetiraAcentuacao(l.disciplina))},
        {"m1", ",  m1=", q(TrocaVirgula(l.m1))},
        {"m2", ",  m2=", q(TrocaVirgula(l.m2))},
        {"m3", ",  m3=", q(TrocaVirgula(l.m3))},
        {"m4", ",  m4=", q(TrocaVirgula(l.m4))},
        {"media", ",  media=", q(TrocaVirgula(l.media))},
        {"premio", ",  premio=", q(RetiraAcentuacao(l.premio))},
        {"recuperacao", ",  recuperacao=", q(TrocaVirgula(l.recuperacao))},
        {"situacao", ",  situacao=", q(RetiraAcentuacao(l.situacao))},
        {"turma", ",  turma=", q(RetiraAcentuacao(l.turma))},
        {"turno", ",  turno=", q(asciiUpper(RetiraAcentuacao(l.turno)))},
        {"codperiodo", ",  codperiodo=", q(SoNumeros(l.codperiodo))},
        {"DtDigBimestre1", ",  DtDigBimestre1=", l.dtDigBimestre1},
        {"DtDigBimestre2", ",  DtDigBimestre2=", l.dtDigBimestre2},
        {"DtDigBimestre3", ",  DtDigBimestre3=", l.dtDigBimestre3},
        {"DtDigBimestre4", ",  DtDigBimestre4=", l.dtDigBimestre4},
        {"DtDigResultadoFinal", ",  DtDigResultadoFinal=", l.dtDigResultadoFinal},
        {"DtLimDigPremio", ",  DtLimDigPremio=", l.dtLimDigPremio},
        {"ordemboletim", ",  ordemboletim=", SoNumeros(l.ordemboletim)},
    };
}

} // namespace

QStringList sqlInsert(const LinhaNota& linha, const Escape& escape)
{
    QStringList sql{QStringLiteral("insert into notas ")};
    for (const Coluna& coluna : colunas(linha, escape))
        sql << QLatin1String(coluna.inicio) + coluna.valor;
    return sql;
}

QString tuplaInsert(const LinhaNota& linha, const Escape& escape)
{
    QStringList valores;
    for (const Coluna& coluna : colunas(linha, escape))
        valores << coluna.valor;
    return QLatin1Char('(') + valores.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString sqlInsertLote(const QStringList& tuplas)
{
    // Built on the first call and kept, since the column names do not depend on the row.
    static const QString cabecalho = [] {
        QStringList nomes;
        // An empty row and an escape that changes nothing are enough, because only the names are
        // used.
        for (const Coluna& coluna : colunas(LinhaNota{}, [](const QString& value) { return value; }))
            nomes << QLatin1String(coluna.nome);
        return QStringLiteral("insert into notas (%1) values ").arg(nomes.join(QLatin1Char(',')));
    }();
    // Needs at least one tuple: with none the statement would end at "values".
    // Publicacao::enviar() returns early on an empty batch.
    return cabecalho + tuplas.join(QLatin1Char(','));
}

const std::vector<ColunaExtraida>& colunasExtraidas()
{
    // Must follow the order in which LinhaNota declares its fields, since linhaDe() fills them by
    // position. The order of the select does not matter, as the columns are looked up by name.
    static const std::vector<ColunaExtraida> colunas{{"fantasia", false},
                                                     {"cnpj", false},
                                                     {"IMEIPai", false},
                                                     {"IMEIMae", false},
                                                     {"IMEIResponsavel", false},
                                                     {"codcli", false},
                                                     {"cliente", false},
                                                     {"disciplina", false},
                                                     {"m1", false},
                                                     {"m2", false},
                                                     {"m3", false},
                                                     {"m4", false},
                                                     {"media", false},
                                                     {"premio", false},
                                                     {"recuperacao", false},
                                                     {"situacao", false},
                                                     {"turma", false},
                                                     {"turno", false},
                                                     {"codperiodo", false},
                                                     {"DtDigBimestre1", true},
                                                     {"DtDigBimestre2", true},
                                                     {"DtDigBimestre3", true},
                                                     {"DtDigBimestre4", true},
                                                     {"DtDigResultadoFinal", true},
                                                     {"DtLimDigPremio", true},
                                                     {"ordemboletim", false}};
    return colunas;
}

LinhaNota linhaDe(const QStringList& v)
{
    // Needs all 26 values, one for each field; a shorter list would be read past its end.
    return {v[0],  v[1],  v[2],  v[3],  v[4],  v[5],  v[6],  v[7],  v[8],  v[9],  v[10], v[11], v[12],
            v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25]};
}

LinhaNota lerLinha(const Leitor& texto, const Leitor& data)
{
    QStringList valores;
    for (const ColunaExtraida& coluna : colunasExtraidas())
        valores << (coluna.data ? data(coluna.nome) : texto(coluna.nome));
    return linhaDe(valores);
}

namespace {

// The fingerprint of one row: each value quoted as the server would write it
// in a statement (NULL as a bare NULL), so that no two rows of different
// values give the same text, and that text's MD5.
QString impressaoDaLinha()
{
    QStringList valores;
    for (const Coluna& coluna : colunas(LinhaNota{}, [](const QString& value) { return value; }))
        valores << QStringLiteral("quote(%1)").arg(db::quoted(QLatin1String(coluna.nome)));
    return QStringLiteral("md5(concat_ws(',', %1))").arg(valores.join(QStringLiteral(", ")));
}

// Each student's rows of the school: how many, their fingerprints in order,
// and whether GROUP_CONCAT kept every one of them (its group_concat_max_len).
QString sqlPorAluno(const QString& condicao, const QString& mais = QString(), const QString& maisDaLinha = QString())
{
    return QStringLiteral("select codcli c, count(*) n, md5(group_concat(r order by r separator '')) a,"
                          " coalesce(length(group_concat(r separator '')) = 32 * count(*), 0) w%3"
                          " from (select codcli, %1 r%4 from notas where %2) l group by codcli")
        .arg(impressaoDaLinha(), condicao, mais, maisDaLinha);
}

// The cloud's own description of its grades' columns, one fingerprint. The
// columns the cloud's index script adds (peraluz_...) are no part of it: the
// script changes no value the publication wrote, and a fingerprint that took
// them would send every school's rows again the hour after it ran.
const QString colunasDaNuvem = QStringLiteral(
    "(select md5(group_concat(md5(concat_ws(',', column_name, column_type, coalesce(character_set_name, ''),"
    " coalesce(collation_name, ''), is_nullable)) order by ordinal_position separator ''))"
    " from information_schema.columns where table_schema = database() and table_name = 'notas'"
    " and left(column_name, 8) <> 'peraluz_')");

} // namespace

QString condicaoDaEscola(const QString& cnpjDigitos, Busca busca)
{
    if (busca == Busca::PorTexto)
        return QStringLiteral("cnpj=") + db::literalAsIs(cnpjDigitos);
    if (busca == Busca::PelaColuna) {
        const QString coluna = db::quoted(colunaDoNumeroDoCnpj);
        return QStringLiteral("(%1=%2 or (%1=-1 and cnpj=%2))").arg(coluna, cnpjDigitos);
    }
    return QStringLiteral("cnpj=") + cnpjDigitos;
}

namespace {

// The school's line of sqlConferencia(), with more columns after its own.
QString conferenciaCom(const QString& cnpjDigitos, Busca busca, const QString& mais,
                       const QString& porAluno = QString())
{
    return QStringLiteral("select coalesce(sum(n), 0) n, md5(coalesce(group_concat(a order by a separator ''), '')) i,"
                          " %1 d, coalesce(min(w), 1) and coalesce(length(group_concat(a separator '')), 0) = 32 * "
                          "count(*) w%3 from (%2) e")
        .arg(colunasDaNuvem, porAluno.isEmpty() ? sqlPorAluno(condicaoDaEscola(cnpjDigitos, busca)) : porAluno, mais);
}

} // namespace

QString sqlConferencia(const QString& cnpjDigitos, Busca busca)
{
    return conferenciaCom(cnpjDigitos, busca, QString());
}

namespace {

// The fingerprint of the summary (see sqlResumo()), one value: its
// triggers read where the server shows them, or through the index script's
// view (`pelaView`), which a school's own cloud user may read.
QString impressaoDoResumo(const QString& cnpjDigitos, bool pelaView)
{
    return QStringLiteral(
               "(select if(count(*) = 3 and (select versao from %1 where numero=%2) is not null,"
               " md5(concat_ws('|', group_concat(concat_ws(',', trigger_name, action_timing, event_manipulation,"
               " created, md5(action_statement)) order by trigger_name separator ';'),"
               " (select versao from %1 where numero=%2), coalesce((select versao from %1 where numero=-1), 0),"
               " coalesce((select max(id) from %4), 0),"
               " (select create_time from information_schema.tables where table_schema = database()"
               " and table_name = 'notas'),"
               " (select create_time from information_schema.tables where table_schema = database()"
               " and table_name = %3))), null)"
               " from %5 and event_object_table = 'notas'"
               " and trigger_name in ('peraluz_notas_inclusao', 'peraluz_notas_edicao', 'peraluz_notas_exclusao'))")
        .arg(db::quoted(tabelaDoResumo), cnpjDigitos, db::literalAsIs(tabelaDoResumo),
             db::quoted(tabelaDasFalhasDoResumo), jobs::gatilhosDaNuvem(pelaView));
}

} // namespace

QString sqlConferenciaComResumo(const QString& cnpjDigitos, Busca busca, bool pelaView)
{
    return conferenciaCom(cnpjDigitos, busca, QStringLiteral(", %1 r").arg(impressaoDoResumo(cnpjDigitos, pelaView)));
}

QString sqlConferenciaDoEnvio(const QString& cnpjDigitos, Busca busca, bool comResumo, bool pelaView)
{
    const QString porAluno = sqlPorAluno(condicaoDaEscola(cnpjDigitos, busca), QStringLiteral(", sum(t) t"),
                                         QStringLiteral(", ") + condicaoDaEscola(cnpjDigitos, Busca::PorTexto)
                                             + QStringLiteral(" t"));
    QString mais = comResumo ? QStringLiteral(", %1 r").arg(impressaoDoResumo(cnpjDigitos, pelaView)) : QString();
    mais += QStringLiteral(", coalesce(sum(c is null), 0) s, coalesce(sum(n) - sum(t), 0) x,"
                           " bit_xor(cast(conv(left(md5(concat(hex(convert(c using utf8mb4)), ':', n)), 16), 16, 10)"
                           " as unsigned)) k");
    return conferenciaCom(cnpjDigitos, busca, mais, porAluno);
}

std::uint64_t impressaoDasContagens(const QHash<QString, std::uint64_t>& linhasPorAluno)
{
    std::uint64_t impressao = 0;
    for (auto aluno = linhasPorAluno.cbegin(); aluno != linhasPorAluno.cend(); ++aluno) {
        const QByteArray texto = aluno.key().toUtf8().toHex().toUpper() + ':' + QByteArray::number(aluno.value());
        impressao ^= qFromBigEndian<quint64>(QCryptographicHash::hash(texto, QCryptographicHash::Md5).constData());
    }
    return impressao;
}

QString sqlResumo(const QString& cnpjDigitos, bool pelaView)
{
    return QStringLiteral("select (select count(*) from notas where %1) n, %2 d, %3 r")
        .arg(condicaoDaEscola(cnpjDigitos, Busca::PorTexto), colunasDaNuvem, impressaoDoResumo(cnpjDigitos, pelaView));
}

QString sqlImpressoesDosAlunos(const QString& cnpjDigitos, const QStringList& codclis)
{
    QString condicao = condicaoDaEscola(cnpjDigitos, Busca::PorTexto);
    if (!codclis.isEmpty())
        condicao += QStringLiteral(" and codcli in (%1)").arg(codclis.join(QLatin1Char(',')));
    return sqlPorAluno(condicao);
}

QStringList valoresEnviados(const LinhaNota& linha)
{
    QStringList valores;
    // Only the escaping is left out: text values still come between their apostrophes.
    for (const Coluna& coluna : colunas(linha, [](const QString& value) { return value; }))
        valores << coluna.valor;
    return valores;
}

QString sqlChavesDosAlunos(const QString& chave, const QString& cnpjDigitos, const QStringList& codclis)
{
    return QStringLiteral("select %1 from notas where %2 and codcli in (%3)")
        .arg(db::quoted(chave), condicaoDaEscola(cnpjDigitos, Busca::PorTexto), codclis.join(QLatin1Char(',')));
}

QString sqlDelete(const QString& cnpjDigitos, Busca busca)
{
    return QStringLiteral("delete from notas where ") + condicaoDaEscola(cnpjDigitos, busca);
}

QString sqlChavesDaEscola(const QString& chave, const QString& cnpjDigitos, Busca busca)
{
    return QStringLiteral("select %1 from notas where %2").arg(db::quoted(chave), condicaoDaEscola(cnpjDigitos, busca));
}

QString literalDeChave(QByteArrayView valor, bool binaria, const Escape& escape)
{
    if (binaria)
        return db::hexLiteral(valor);
    return db::literal(QString::fromUtf8(valor), escape);
}

QString sqlDeletePorChaves(const QString& chave, const QString& cnpjDigitos, const QStringList& chaves, Busca busca)
{
    return sqlDelete(cnpjDigitos, busca)
         + QStringLiteral(" and %1 in (%2)").arg(db::quoted(chave), chaves.join(QLatin1Char(',')));
}

QString sqlDeletePorChavesPrimarias(const QString& chave, const QString& cnpjDigitos, const QStringList& chaves,
                                    Busca busca)
{
    return QStringLiteral("delete notas from notas force index (primary) where %1 and %2 in (%3)")
        .arg(condicaoDaEscola(cnpjDigitos, busca), db::quoted(chave), chaves.join(QLatin1Char(',')));
}

// The common years are put together by arithmetic: 15 March 2024 is 20240000 + 300 + 15, which
// gives 20240315.
QString dataNumerica(const QDate& data)
{
    // Every row carries the school's calendar: the common years by hand, as
    // toString() would write them, without its calendar machinery.
    if (data.isValid() && data.year() >= 1000 && data.year() <= 9999)
        return QString::number(data.year() * 10000 + data.month() * 100 + data.day());
    // Years below 1000 come here because the sum would lose their leading zeros: the year 999
    // would give seven digits instead of eight. An invalid date gives empty text.
    return data.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace grades
