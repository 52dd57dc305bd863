#include "announcements/Quadro.h"

#include "db/Connection.h"

#include <QStringList>

namespace announcements {

namespace {

// The rows of one announcement: queued on one date with the same text, byte
// for byte. Grouped by the text's MD5, not by the text itself: the column's
// collation would take texts that differ only in case or accents for one,
// and the server groups long texts by their first max_sort_length bytes
// only. MIN() of texts that are all the same is that text.
const char* const quadro = "SELECT MIN(Comunicado), DATE_FORMAT(dtComunicado, '%Y-%m-%d'),"
                           " DATE_FORMAT(MIN(HrComunicado), '%H:%i:%s'), MD5(MIN(Comunicado)),"
                           " COUNT(DISTINCT CodCli), SUM(Enviado <=> 'S'),"
                           " SUM(Enviado <=> 'S' AND DtLido IS NOT NULL), SUM(NOT (Enviado <=> 'S')),"
                           " dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
                           " FROM cadcomunicado"
                           " WHERE dtComunicado > CURRENT_DATE - INTERVAL ? DAY"
                           " GROUP BY dtComunicado, MD5(Comunicado)"
                           " ORDER BY dtComunicado DESC, MIN(HrComunicado) DESC, MD5(MIN(Comunicado))";

// The student may have left cadcliente since: the row stays, nameless, after
// those with a name.
const char* const leituras =
    "SELECT c.CodCli, cl.cliente, cl.IMEIPai, cl.IMEIMae, cl.IMEIResponsavel, c.IMEI, c.Enviado <=> 'S',"
    " DATE_FORMAT(c.DtLido, '%Y-%m-%d'), DATE_FORMAT(c.HrLido, '%H:%i:%s')"
    " FROM cadcomunicado c LEFT JOIN cadcliente cl ON cl.codcli = c.CodCli"
    " WHERE c.dtComunicado = ? AND MD5(c.Comunicado) <=> ?"
    " ORDER BY c.Enviado <=> 'S' AND c.DtLido IS NOT NULL, c.DtLido, c.HrLido, cl.cliente IS NULL, cl.cliente,"
    " c.CodCli, c.IMEI";

int numeroDe(const db::ResultSet& linhas, std::size_t linha, std::size_t coluna)
{
    return linhas.value(linha, coluna).value_or(QByteArrayView()).toByteArray().toInt();
}

// The text on one line of the console, cut to `largura` characters.
QString numaLinha(const QString& texto, qsizetype largura)
{
    const QString linha = texto.simplified();
    if (linha.size() <= largura)
        return linha;
    return linha.left(largura - 1) + QStringLiteral("…");
}

} // namespace

int LinhaDoQuadro::percentual() const
{
    if (aparelhos <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(lidos) * 100 / aparelhos);
}

ComandoDoQuadro comandoDoQuadro(int dias, int acompanhados)
{
    return {QString::fromLatin1(quadro), {QByteArray::number(acompanhados), QByteArray::number(dias)}};
}

ComandoDoQuadro comandoDasLeituras(const LinhaDoQuadro& linha)
{
    return {QString::fromLatin1(leituras), {linha.data.toString(Qt::ISODate).toLatin1(), linha.chave}};
}

QString responsavelDoAparelho(const QString& imei, const QString& imeiPai, const QString& imeiMae,
                              const QString& imeiResponsavel)
{
    if (imei.isEmpty())
        return QString();
    if (imei == imeiPai)
        return QStringLiteral("PAI");
    if (imei == imeiMae)
        return QStringLiteral("MÃE");
    if (imei == imeiResponsavel)
        return QStringLiteral("RESPONSÁVEL");
    return QString();
}

std::vector<LinhaDoQuadro> quadroDeLeituras(db::Connection& local, int dias, int acompanhados)
{
    const ComandoDoQuadro comando = comandoDoQuadro(dias, acompanhados);
    const db::ResultSet resultado = local.queryBound(comando.texto, comando.parametros);
    std::vector<LinhaDoQuadro> linhas;
    linhas.reserve(resultado.rowCount());
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        LinhaDoQuadro linha;
        linha.texto = resultado.text(r, 0);
        linha.data = QDate::fromString(resultado.text(r, 1), Qt::ISODate);
        linha.hora = QTime::fromString(resultado.text(r, 2), Qt::ISODate);
        if (const auto chave = resultado.value(r, 3))
            linha.chave = chave->toByteArray();
        linha.alunos = numeroDe(resultado, r, 4);
        linha.aparelhos = numeroDe(resultado, r, 5);
        linha.lidos = numeroDe(resultado, r, 6);
        linha.pendentes = numeroDe(resultado, r, 7);
        linha.acompanhada = numeroDe(resultado, r, 8) == 1;
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

std::vector<LeituraDoAluno> leiturasDoComunicado(db::Connection& local, const LinhaDoQuadro& linha)
{
    const ComandoDoQuadro comando = comandoDasLeituras(linha);
    const db::ResultSet resultado = local.queryBound(comando.texto, comando.parametros);
    std::vector<LeituraDoAluno> alunos;
    alunos.reserve(resultado.rowCount());
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        LeituraDoAluno aluno;
        aluno.codcli = resultado.text(r, 0);
        aluno.aluno = resultado.text(r, 1);
        aluno.imei = resultado.text(r, 5);
        aluno.responsavel = responsavelDoAparelho(aluno.imei, resultado.text(r, 2), resultado.text(r, 3),
                                                  resultado.text(r, 4));
        aluno.enviado = numeroDe(resultado, r, 6) == 1;
        aluno.lidoEm = QDate::fromString(resultado.text(r, 7), Qt::ISODate);
        aluno.hora = QTime::fromString(resultado.text(r, 8), Qt::ISODate);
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
    bool algumaSemAcompanhar = false;
    for (const LinhaDoQuadro& linha : linhas) {
        algumaSemAcompanhar = algumaSemAcompanhar || !linha.acompanhada;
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
