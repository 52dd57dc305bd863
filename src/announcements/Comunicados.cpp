#include "announcements/Comunicados.h"

namespace announcements {

bool slotPreenchido(const QString& imei)
{
    return imei.trimmed().size() > 5;
}

QString textoComunicado(const QString& textoDoMemo)
{
    QString texto = textoDoMemo;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return texto;
}

QString recusaDoEnvio(Envio envio, const QDate& dataProgramada, const QDate& hoje)
{
    if (envio == Envio::Nenhum)
        return QStringLiteral("Escolha a opção de envio: ENVIO IMEDIATO ou DATA PROGRAMADA.");
    if (envio == Envio::Programado && dataProgramada < hoje)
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
    static const QStringList colunas{
        QStringLiteral("Comunicado"), QStringLiteral("dtComunicado"), QStringLiteral("HrComunicado"),
        QStringLiteral("Ativo"),      QStringLiteral("CodCli"),       QStringLiteral("DtLido"),
        QStringLiteral("HrLido"),     QStringLiteral("cnpj"),         QStringLiteral("IMEI"),
        QStringLiteral("dtParaEnvio"), QStringLiteral("envioImediato")};
    return colunas;
}

} // namespace announcements
