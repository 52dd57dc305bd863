#include "Empates.h"

#include <algorithm>
#include <array>

namespace diferencial {

using support::TestDatabases;

namespace {

// Each guardian's phone columns, in the slots' order.
const std::array<QStringList, 3> telefones{
    QStringList{QStringLiteral("telpai"), QStringLiteral("telemppai"), QStringLiteral("telcontatopai")},
    QStringList{QStringLiteral("telmae"), QStringLiteral("telampmae"), QStringLiteral("telcontatomae")},
    QStringList{QStringLiteral("resp_fone"), QStringLiteral("resp_celular")},
};

// A guardian's phone key: its last eight characters once hyphens go, when
// they are eight digits and not all zeros; NULL else.
QString chaveDoCadastro(const QString& coluna)
{
    const QString oito = QStringLiteral("right(replace(%1, '-', ''), 8)").arg(coluna);
    return QStringLiteral("if(%1 regexp '^[0-9]{8}$' and %1 <> '00000000', %1, null)").arg(oito);
}

// A device's: the last eight of its phone's digits, not all zeros.
const QString chaveDoAparelho = QStringLiteral(
    "if(length(regexp_replace(ifnull(tel, ''), '[^0-9]', '')) >= 8"
    " and right(regexp_replace(ifnull(tel, ''), '[^0-9]', ''), 8) <> '00000000',"
    " right(regexp_replace(ifnull(tel, ''), '[^0-9]', ''), 8), null)");

// The keys whose devices go to this student's slot: those of which the
// student is, for this guardian, the first enrolled of the year.
QStringList chavesDaVaga(TestDatabases& escola, const QString& ano, std::size_t responsavel, const QString& codcli)
{
    QStringList partes;
    for (const QString& coluna : telefones[responsavel]) {
        partes << QStringLiteral("select c.codcli, %1 k from cadcliente c join cadmatricula m on m.codcli = c.codcli"
                                 " where m.periodoletivo = %2")
                      .arg(chaveDoCadastro(QStringLiteral("c.") + coluna), ano);
    }
    return escola.localRows(QStringLiteral("select k from (%1) x where k is not null group by k"
                                           " having min(codcli) = %2 order by k")
                                .arg(partes.join(QStringLiteral(" union all ")), codcli));
}

// The IMEIs of the devices of those keys that come last in the list, all
// of one name (in the cloud's collation): any of them may win the slot.
QStringList empatados(TestDatabases& nuvem, const QStringList& chaves)
{
    if (chaves.isEmpty())
        return {};
    const QString deles = QStringLiteral("%1 in ('%2') and trim(ifnull(imei, '')) <> ''")
                              .arg(chaveDoAparelho, chaves.join(QStringLiteral("', '")));
    return nuvem.cloudRows(QStringLiteral("select imei from cadaparelho where %1 and responsavel <=>"
                                          " (select max(responsavel) from cadaparelho where %1) order by imei")
                               .arg(deles));
}

const QString marca = QStringLiteral("(um dos aparelhos empatados)");

// The grade rows of this school's student carry the slot's IMEI: marked
// where they do, told where they do not.
QString seguemAVaga(QStringList& notas, const QString& cnpj, const QString& codcli, qsizetype vaga, const QString& imei,
                    const char* lado)
{
    QString erros;
    for (QString& linha : notas) {
        QStringList valores = linha.split(QLatin1Char('|'));
        if (valores.size() < 7 || valores[0] != cnpj || valores[1] != codcli)
            continue;
        if (valores[3 + vaga] != imei) {
            erros +=
                QStringLiteral("nota da nuvem %1 sem o IMEI %2 da vaga: %3\n").arg(QLatin1String(lado), imei, linha);
            continue;
        }
        valores[3 + vaga] = marca;
        linha = valores.join(QLatin1Char('|'));
    }
    return erros;
}

} // namespace

QString aceitarEmpates(TestDatabases& incremental, const QString& ano, LinhasDoEmpate& linhas)
{
    if (linhas.vagasDaIncremental.size() != linhas.vagasDaCompleta.size())
        return {};
    const QString cnpj =
        incremental.localRows(QStringLiteral("select regexp_replace(cnpj, '[^0-9]', '') from cadempresa")).value(0);
    QString erros;
    bool algum = false;
    for (qsizetype i = 0; i < linhas.vagasDaIncremental.size(); ++i) {
        QStringList a = linhas.vagasDaIncremental[i].split(QLatin1Char('|'));
        QStringList b = linhas.vagasDaCompleta[i].split(QLatin1Char('|'));
        if (a == b || a.size() != 4 || b.size() != 4 || a[0] != b[0])
            continue;
        for (qsizetype vaga = 1; vaga < 4; ++vaga) {
            if (a[vaga] == b[vaga])
                continue;
            const QStringList empate = empatados(incremental, chavesDaVaga(incremental, ano,
                                                                           static_cast<std::size_t>(vaga - 1), a[0]));
            if (empate.size() < 2 || !empate.contains(a[vaga]) || !empate.contains(b[vaga]))
                continue;
            erros += seguemAVaga(linhas.notasDaIncremental, cnpj, a[0], vaga, a[vaga], "incremental");
            erros += seguemAVaga(linhas.notasDaCompleta, cnpj, b[0], vaga, b[vaga], "completa");
            a[vaga] = marca;
            b[vaga] = marca;
            algum = true;
        }
        linhas.vagasDaIncremental[i] = a.join(QLatin1Char('|'));
        linhas.vagasDaCompleta[i] = b.join(QLatin1Char('|'));
    }
    // Rows told apart by an IMEI alone may now stand in another order.
    if (algum) {
        std::sort(linhas.notasDaIncremental.begin(), linhas.notasDaIncremental.end());
        std::sort(linhas.notasDaCompleta.begin(), linhas.notasDaCompleta.end());
    }
    return erros;
}

} // namespace diferencial
