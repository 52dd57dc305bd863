/*
 * Holds the rules for queueing and selecting announcements, as functions that touch no database
 * and keep no state beyond one constant list. They judge a slot, normalise the text, accept or
 * refuse a sending mode, and hand back the SQL lines and column names for a caller to use.
 */
#include "announcements/Comunicados.h"

namespace announcements {

namespace {

// Trim as the rules mean it: every code unit up to the blank goes from both
// ends, and nothing else. QString::trimmed() would also take no-break and
// other Unicode spaces, and leave most control characters.
QString aparado(const QString& texto)
{
    const auto emBranco = [](QChar c) { return c.unicode() <= u' '; };
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && emBranco(texto[inicio]))
        ++inicio;
    // Stopping at inicio keeps a text made only of blanks from running past its start: it ends up
    // empty.
    while (fim > inicio && emBranco(texto[fim - 1]))
        --fim;
    return texto.sliced(inicio, fim - inicio);
}

} // namespace

bool slotPreenchido(const QString& imei)
{
    // Six characters are the least that count: " 12345 " trims to five and is not filled, "123456"
    // is.
    return aparado(imei).size() > 5;
}

QString textoComunicado(const QString& textoDoMemo)
{
    QString texto = textoDoMemo;
    // Existing pairs shrink to a lone line feed first; without this step, the next one would turn
    // "\r\n" into "\r\r\n".
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return texto;
}

QString recusaDoEnvio(ModoDeEnvio envio, const QDate& dataProgramada, const QDate& hoje)
{
    if (envio == ModoDeEnvio::Nenhum)
        return QStringLiteral("Escolha a opção de envio: ENVIO IMEDIATO ou DATA PROGRAMADA.");
    // The date matters only for a scheduled sending, and today itself is accepted.
    if (envio == ModoDeEnvio::Programado && dataProgramada < hoje)
        return QStringLiteral("A data programada já passou: escolha hoje ou uma data futura.");
    return {};
}

QStringList sqlPendentes()
{
    return {QStringLiteral("select * from cadcomunicado"), QStringLiteral("where enviado='N'"),
            QStringLiteral("and (envioImediato='S'"), QStringLiteral(" or DtParaEnvio=current_date)")};
}

const QStringList& colunasCopiadas()
{
    static const QStringList colunas{QStringLiteral("Comunicado"),   QStringLiteral("dtComunicado"),
                                     QStringLiteral("HrComunicado"), QStringLiteral("Ativo"),
                                     QStringLiteral("CodCli"),       QStringLiteral("DtLido"),
                                     QStringLiteral("HrLido"),       QStringLiteral("cnpj"),
                                     QStringLiteral("IMEI"),         QStringLiteral("dtParaEnvio"),
                                     QStringLiteral("envioImediato")};
    return colunas;
}

} // namespace announcements
