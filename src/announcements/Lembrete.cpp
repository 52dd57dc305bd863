#include "announcements/Lembrete.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"

#include <QSet>

namespace announcements {

QString textoDoLembrete(const QString& original)
{
    return QStringLiteral("Lembrete: ") + original;
}

QString recusaDoLembrete(const LinhaDoQuadro& original, int acompanhados)
{
    if (!original.acompanhada) {
        return QStringLiteral("Este comunicado é de antes dos últimos %1 dia(s): as leituras dele não são mais"
                              " buscadas na nuvem, e não há como saber quem ainda não leu")
            .arg(acompanhados);
    }
    if (!original.chave)
        return QStringLiteral("Este comunicado não tem texto");
    return QString();
}

std::vector<Destinatario> destinatariosDoLembrete(const std::vector<LeituraDoAluno>& leituras)
{
    // The devices each student's rows have already reached or will reach.
    QHash<QString, QSet<QString>> jaTem;
    QHash<QString, std::array<QString, 3>> slotsDoAluno;
    QStringList ordem;
    for (const LeituraDoAluno& leitura : leituras) {
        if (!slotsDoAluno.contains(leitura.codcli)) {
            ordem << leitura.codcli;
            slotsDoAluno.insert(leitura.codcli, leitura.slotsAtuais);
        }
        if (leitura.lido() || leitura.aEnviar)
            jaTem[leitura.codcli].insert(leitura.imei.trimmed());
    }
    std::vector<Destinatario> destinatarios;
    for (const QString& codcli : ordem) {
        Destinatario destinatario{codcli, {}};
        QSet<QString> vistos = jaTem.value(codcli);
        bool algum = false;
        const std::array<QString, 3>& atuais = slotsDoAluno.value(codcli);
        for (std::size_t i = 0; i < atuais.size(); ++i) {
            const QString imei = atuais[i].trimmed();
            if (!slotPreenchido(imei) || vistos.contains(imei))
                continue;
            vistos.insert(imei);
            destinatario.imeis[i] = atuais[i];
            algum = true;
        }
        if (algum)
            destinatarios.push_back(std::move(destinatario));
    }
    return destinatarios;
}

std::size_t lembrar(db::Connection& local, jobs::Andamento& andamento, const LinhaDoQuadro& original,
                    const FiltroDeTurma& filtro, const QString& texto, const QString& cnpj, ModoDeEnvio modo,
                    const QDate& dataProgramada)
{
    jobs::criarSeFaltarem(local, {jobs::tabelaDosLembretes});
    const QString comunicado = textoComunicado(texto);
    local.begin(db::Connection::Isolation::ReadCommitted);
    try {
        // Read inside the transaction: a guardian whose read came back a
        // moment ago is not reminded.
        // From the rows themselves, not from the board kept.
        LinhaDoQuadro dasLinhas = original;
        dasLinhas.guardada = false;
        const std::vector<Destinatario> alunos = destinatariosDoLembrete(
            leiturasDoComunicado(local, dasLinhas, filtro));
        const QDate antes = QDate::currentDate();
        const std::size_t enfileirados =
            Fila(local, andamento).enfileirar(alunos, comunicado, cnpj, modo, dataProgramada);
        // The queue dates each row by this machine's clock: around midnight,
        // on two days. The reminder is the rows of its text, byte for byte,
        // on those dates.
        QSet<QDate> dias{antes, QDate::currentDate()};
        for (const QDate& dia : dias) {
            local.executeBound(
                QStringLiteral("INSERT IGNORE INTO %1 (dia, chave, dia_original, chave_original, criado_em)"
                               " SELECT DISTINCT dtComunicado, MD5(Comunicado), ?, ?, NOW() FROM cadcomunicado"
                               " WHERE dtComunicado = ? AND Comunicado = CONVERT(? USING utf8mb4) COLLATE utf8mb4_bin"
                               // The announcement's own text, on its own day: more rows of it.
                               " AND NOT (dtComunicado = ? AND MD5(Comunicado) <=> ?)")
                    .arg(jobs::tabelaDosLembretes),
                {original.data.toString(Qt::ISODate).toLatin1(), original.chave, dia.toString(Qt::ISODate).toLatin1(),
                 comunicado.toUtf8(), original.data.toString(Qt::ISODate).toLatin1(), original.chave});
        }
        local.commit();
        return enfileirados;
    } catch (...) {
        local.rollback();
        throw;
    }
}

} // namespace announcements
