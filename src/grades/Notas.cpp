#include "grades/Notas.h"

#include "text/Normalizacao.h"

namespace grades {

QStringList sqlExtracao(const QString& ano)
{
    const QString quoted = QLatin1Char('\'') + ano + QLatin1Char('\'');
    return {
        QStringLiteral("select  cadempresa.fantasia, cadempresa.cnpj,  IMEIPai,IMEIMae,IMEIResponsavel,cadcliente.codcli,cadcliente.cliente,"),
        QStringLiteral(" caddisciplina.disciplina , ifnull(notas.m1,0) m1, ifnull(notas.m2,0) m2, ifnull(notas.m3,0) m3, ifnull(notas.m4,0) m4, ifnull(notas.media,0) media,"),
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

QStringList sqlInsert(const LinhaNota& l, const Escape& escape)
{
    using text::RetiraAcentuacao;
    using text::SoNumeros;
    using text::TrocaVirgula;
    const auto quoted = [&escape](const char* start, const QString& value) {
        return QLatin1String(start) + escape(value) + QLatin1Char('\'');
    };
    const auto bare = [](const char* start, const QString& value) { return QLatin1String(start) + value; };
    return {
        QStringLiteral("insert into notas "),
        quoted(" set fantasia='", RetiraAcentuacao(l.fantasia)),
        quoted(",  cnpj='", SoNumeros(l.cnpj)),
        quoted(",  imeiPai='", l.imeiPai),
        quoted(",  imeiMae='", l.imeiMae),
        quoted(",  imeiResponsavel='", l.imeiResponsavel),
        quoted(",  codcli='", l.codcli),
        quoted(",  cliente='", RetiraAcentuacao(l.cliente)),
        quoted(",  disciplina='", RetiraAcentuacao(l.disciplina)),
        quoted(",  m1='", TrocaVirgula(l.m1)),
        quoted(",  m2='", TrocaVirgula(l.m2)),
        quoted(",  m3='", TrocaVirgula(l.m3)),
        quoted(",  m4='", TrocaVirgula(l.m4)),
        quoted(",  media='", TrocaVirgula(l.media)),
        quoted(",  premio='", RetiraAcentuacao(l.premio)),
        quoted(",  recuperacao='", TrocaVirgula(l.recuperacao)),
        quoted(",  situacao='", RetiraAcentuacao(l.situacao)),
        quoted(",  turma='", RetiraAcentuacao(l.turma)),
        quoted(",  turno='", asciiUpper(RetiraAcentuacao(l.turno))),
        quoted(",  codperiodo='", SoNumeros(l.codperiodo)),
        bare(",  DtDigBimestre1=", l.dtDigBimestre1),
        bare(",  DtDigBimestre2=", l.dtDigBimestre2),
        bare(",  DtDigBimestre3=", l.dtDigBimestre3),
        bare(",  DtDigBimestre4=", l.dtDigBimestre4),
        bare(",  DtDigResultadoFinal=", l.dtDigResultadoFinal),
        bare(",  DtLimDigPremio=", l.dtLimDigPremio),
        bare(",  ordemboletim=", SoNumeros(l.ordemboletim)),
    };
}

QString sqlDelete(const QString& cnpjDigitos)
{
    return QStringLiteral("delete from notas where cnpj=") + cnpjDigitos;
}

QString dataNumerica(const QDate& data)
{
    return data.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace grades
