// The grade upload as the rules write it: the extraction's nineteen lines, the
// delete of the school's rows, and one 27-line INSERT per extracted row, each
// value read and written by the plain rules of Regras.h.

#include "Reference.h"
#include "Regras.h"

#include "db/Error.h"

#include <map>

namespace reference {

namespace {

// The lines are joined with line breaks by enviarNotas and sent as one query. The year goes in
// twice, once for the enrolment's period and once for the grades' own. Missing marks come back as
// 0 through ifnull, while premio and situacao can still be NULL. A student is taken only if at
// least one of the three IMEIs is longer than five characters once trimmed. The final order
// decides which rows a limited run uploads.
QStringList extracao(const QString& ano)
{
    const QString entreAspas = QLatin1Char('\'') + ano + QLatin1Char('\'');
    return {
        QStringLiteral(
            "select  cadempresa.fantasia, cadempresa.cnpj,  IMEIPai,IMEIMae,IMEIResponsavel,cadcliente.codcli,"
            "cadcliente.cliente,"),
        QStringLiteral(
            " caddisciplina.disciplina , ifnull(notas.m1,0) m1, ifnull(notas.m2,0) m2, ifnull(notas.m3,0) m3,"
            " ifnull(notas.m4,0) m4, ifnull(notas.media,0) media,"),
        QStringLiteral(" notas.premio,ifnull(notas.recuperacao,0) recuperacao , notas.situacao, cadturmas.turma,"),
        QStringLiteral(" cadturmas.turno,notas.codperiodo,caddisciplina.ordemboletim,"),
        QStringLiteral(" cadparametos.DtDigBimestre1,cadparametos.DtDigBimestre2,"),
        QStringLiteral(" cadparametos.DtDigBimestre3,cadparametos.DtDigBimestre4,"),
        QStringLiteral(" cadparametos.DtDigResultadoFinal,cadparametos.DtLimDigPremio"),
        QStringLiteral(" from cadcliente,cadmatricula,notas, caddisciplina,"),
        QStringLiteral(" cadturmas, cadempresa,cadparametos"),
        QStringLiteral(" where cadcliente.codcli= cadmatricula.codcli"),
        QStringLiteral(" and cadmatricula.periodoletivo=") + entreAspas,
        QStringLiteral(" and cadturmas.codturmas = notas.codturma"),
        QStringLiteral(" and notas.codperiodo=") + entreAspas,
        QStringLiteral(" and cadmatricula.status='cursando'"),
        QStringLiteral(" and notas.codcli= cadcliente.codcli"),
        QStringLiteral(" and notas.coddisciplina = caddisciplina.coddisciplina"),
        QStringLiteral(" and (length(trim(IMEIPai))>5 or length(trim(IMEIMae))>5 or length(trim(IMEIResponsavel))>5)"),
        QStringLiteral(" group by notas.coddisciplina, notas.codcli"),
        QStringLiteral(" order by cadturmas.turma,cadcliente.codcli"),
    };
}

// The letters a to z to upper case, nothing else.
QString maiusculasAZ(QString texto)
{
    // The text is passed by value, so the caller's copy stays as it was. Accented letters fall
    // outside the range, which is why enviarNotas strips the accents first: "manhã" becomes
    // "manha" and then "MANHA".
    for (QChar& c : texto) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return texto;
}

} // namespace

QString enviarNotas(db::Connection& local, db::Connection& cloud, const QString& ano, std::size_t limite,
                    std::size_t* feitas)
{
    std::size_t feitos = 0;
    // Set before anything can return or throw, so a caller reads 0 when the extraction is empty or
    // fails.
    if (feitas)
        *feitas = 0;
    // The extraction runs before the cloud is touched: if it throws, the rows published earlier
    // are still there.
    const db::ResultSet eu = local.query(extracao(ano).join(QLatin1Char('\n')));
    // Without a row there is no cnpj to delete by, so the cloud keeps what it has.
    if (eu.rowCount() == 0)
        return {};
    // Positions are looked up once by lower-case name, because the query's spelling and the names
    // asked for below may differ in case. If two columns had the same name, the later one would
    // win.
    std::map<QString, std::size_t> coluna;
    for (std::size_t i = 0; i < eu.columns().size(); ++i)
        coluna[eu.columns()[i].name.toLower()] = i;
    const auto valor = [&](std::size_t linha, const char* nome) {
        const auto onde = coluna.find(QString::fromLatin1(nome).toLower());
        // The INSERT is built outside the try below, so a missing column ends the whole job
        // instead of joining the error list.
        if (onde == coluna.end())
            throw db::Error(QStringLiteral("eu: Field '%1' not found.").arg(QLatin1String(nome)));
        return eu.value(linha, onde->second);
    };
    const auto texto = [&](std::size_t linha, const char* nome) {
        // NULL and an empty value both end up as empty text here; numero and data use valor
        // directly because their rules treat NULL on its own.
        const auto lido = valor(linha, nome);
        return lido ? QString::fromUtf8(lido->toByteArray()) : QString();
    };
    // The statement holds each value between apostrophes as it stands; where
    // one could hold an apostrophe or a backslash, it is escaped for the
    // cloud's connection so that it cannot change the statement.
    const auto aspas = [&cloud](const QString& antes, const QString& v) {
        // The text in front already ends with the opening apostrophe, and this adds the closing
        // one: ",  m1='" with 7.5 gives ",  m1='7.5'".
        return antes + cloud.escape(v) + QLatin1Char('\'');
    };

    // The first row's cnpj stands for the whole upload. It is cut down to digits just as the
    // INSERT stores it, so it matches the rows of an earlier run, and digits need no apostrophes.
    // This must come before the first INSERT, or it would remove the new rows too. A failure here
    // is not caught, so nothing is inserted after it. It runs even with a limit of 0.
    cloud.execute(QStringLiteral("delete from notas where cnpj=") + soNumeros(texto(0, "cnpj")));

    QString erros;
    // Both counters move together, so a row whose INSERT fails still counts as done and towards
    // the limit.
    for (std::size_t linha = 0; linha < eu.rowCount() && feitos < limite; ++linha, ++feitos) {
        // The number passes through its decimal-comma form and back: "7.50" becomes "7,5" and then
        // "7.5", while NULL stays empty.
        const auto numero = [&](const char* nome) { return trocaVirgula(numeroComoTexto(valor(linha, nome))); };
        const auto data = [&](const char* nome) { return dataNumerica(valor(linha, nome)); };
        // Dates and ordemboletim go in without apostrophes, as bare digits. A NULL date is written
        // as 18991230, and a NULL ordemboletim as eleven zeros, which the server reads as 0. The
        // IMEIs and codcli keep their characters, with only the escaping applied.
        const QStringList insert{
            QStringLiteral("insert into notas "),
            aspas(QStringLiteral(" set fantasia='"), retiraAcentuacao(texto(linha, "fantasia"))),
            aspas(QStringLiteral(",  cnpj='"), soNumeros(texto(linha, "cnpj"))),
            aspas(QStringLiteral(",  imeiPai='"), texto(linha, "IMEIPai")),
            aspas(QStringLiteral(",  imeiMae='"), texto(linha, "IMEIMae")),
            aspas(QStringLiteral(",  imeiResponsavel='"), texto(linha, "IMEIResponsavel")),
            aspas(QStringLiteral(",  codcli='"), texto(linha, "codcli")),
            aspas(QStringLiteral(",  cliente='"), retiraAcentuacao(texto(linha, "cliente"))),
            aspas(QStringLiteral(",  disciplina='"), retiraAcentuacao(texto(linha, "disciplina"))),
            aspas(QStringLiteral(",  m1='"), numero("m1")),
            aspas(QStringLiteral(",  m2='"), numero("m2")),
            aspas(QStringLiteral(",  m3='"), numero("m3")),
            aspas(QStringLiteral(",  m4='"), numero("m4")),
            aspas(QStringLiteral(",  media='"), numero("media")),
            aspas(QStringLiteral(",  premio='"), retiraAcentuacao(texto(linha, "premio"))),
            aspas(QStringLiteral(",  recuperacao='"), numero("recuperacao")),
            aspas(QStringLiteral(",  situacao='"), retiraAcentuacao(texto(linha, "situacao"))),
            aspas(QStringLiteral(",  turma='"), retiraAcentuacao(texto(linha, "turma"))),
            aspas(QStringLiteral(",  turno='"), maiusculasAZ(retiraAcentuacao(texto(linha, "turno")))),
            aspas(QStringLiteral(",  codperiodo='"), soNumeros(texto(linha, "codperiodo"))),
            QStringLiteral(",  DtDigBimestre1=") + data("DtDigBimestre1"),
            QStringLiteral(",  DtDigBimestre2=") + data("DtDigBimestre2"),
            QStringLiteral(",  DtDigBimestre3=") + data("DtDigBimestre3"),
            QStringLiteral(",  DtDigBimestre4=") + data("DtDigBimestre4"),
            QStringLiteral(",  DtDigResultadoFinal=") + data("DtDigResultadoFinal"),
            QStringLiteral(",  DtLimDigPremio=") + data("DtLimDigPremio"),
            QStringLiteral(",  ordemboletim=") + soNumeros(numeroComoTexto(valor(linha, "ordemboletim"))),
        };
        // One refused row does not stop the upload; the next is still tried. Only database errors
        // are caught here.
        try {
            cloud.execute(insert.join(QLatin1Char('\n')));
        } catch (const db::Error&) {
            // The full statement is kept, not the server's message, followed by blank lines that
            // set it apart from the next.
            erros += insert.join(QLatin1Char('\n')) + QStringLiteral("\n\n \n \n");
        }
    }
    if (feitas)
        *feitas = feitos;
    // Empty when every INSERT tried went through, and also when there was nothing to upload.
    return erros;
}

} // namespace reference
