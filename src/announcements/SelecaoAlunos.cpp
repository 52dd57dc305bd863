/*
 * Builds the texts behind the student list: one SELECT as a list of lines, and the caption with
 * the count. Nothing is run here, and the two functions share no state.
 */
#include "announcements/SelecaoAlunos.h"

#include "db/Literal.h"

namespace announcements {

QStringList sqlSelecaoAlunos(const QString& ano, const QString& nomeEscapado, qint64 codturma)
{
    // Inner joins: an enrolment whose student or class has no row drops out. `ano` goes in as it
    // stands, without quotes, while the name becomes a quoted pattern, ANA giving '%ANA%'.
    QStringList sql{
        QStringLiteral("SELECT  cadmatricula.numchamada,cadcliente.codcli, cadcliente.cliente, cadcliente.IMEIPai,"),
        QStringLiteral(" cadcliente.IMEIMae, cadcliente.IMEIResponsavel,"),
        QStringLiteral(" cadcliente.Mae, cadcliente.pai,"),
        QStringLiteral(" cadcliente.tel1, cadcliente.tel2, cadcliente.tel3,"),
        QStringLiteral(" cadcliente.telpai, cadcliente.telemppai, cadcliente.telcontatopai,"),
        QStringLiteral(" cadcliente.telmae, cadcliente.telampmae, cadcliente.telcontatomae,"),
        QStringLiteral(" cadcliente.telcontato, cadcliente.resp_fone, cadcliente.resp_celular"),
        QStringLiteral(" FROM cadmatricula,cadcliente,cadturmas"),
        QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
        QStringLiteral(" and cadmatricula.codturma=cadturmas.codturmas"),
        QStringLiteral(" and cadmatricula.periodoletivo=") + ano,
        QStringLiteral(" and cadcliente.cliente like ")
            + db::literalAsIs(QLatin1Char('%') + nomeEscapado + QLatin1Char('%')),
    };
    // Within one class numchamada orders the students; over all of them, each class is sorted by
    // the student's name instead.
    if (codturma > 0) {
        sql << QStringLiteral(" and cadmatricula.codturma=") + QString::number(codturma);
        sql << QStringLiteral(" order by cadturmas.turma, cadmatricula.numchamada,cadcliente.cliente");
    } else {
        sql << QStringLiteral(" order by cadturmas.turma, cadcliente.cliente");
    }
    return sql;
}

QString textoQuantidade(qint64 quantidade)
{
    // 7 gives "QUANTIDADE: 07"; 123 keeps its three digits.
    return QStringLiteral("QUANTIDADE: %1").arg(quantidade, 2, 10, QLatin1Char('0'));
}

} // namespace announcements
