/*
 * Turns a confirmed announcement into rows of cadcomunicado, going through the students in order
 * and, within each, through the guardian slots. Each filled slot becomes an inserted row of its
 * own, posted before the next one begins, and the number of posted rows is returned. The query and
 * the gauge are driven from the same loop, so progress moves by student while the result counts
 * rows.
 */
#include "announcements/Fila.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "jobs/Andamento.h"

#include <QDateTime>

namespace announcements {

const std::array<QString, 3>& colunasDosSlots()
{
    static const std::array<QString, 3> colunas{QStringLiteral("IMEIPai"), QStringLiteral("IMEIMae"),
                                                QStringLiteral("IMEIResponsavel")};
    return colunas;
}

Fila::Fila(db::Connection& local, jobs::Andamento& andamento)
    : local_(local)
    , andamento_(andamento)
{
}

std::size_t Fila::enfileirar(const std::vector<Destinatario>& alunos, const QString& texto, const QString& cnpj,
                             ModoDeEnvio modo, const QDate& dataProgramada)
{
    db::Query tblComunicado(QStringLiteral("tblComunicado"), local_);
    // Opens on no row: the queue only adds.
    tblComunicado.setSql({QStringLiteral("select * from cadcomunicado where 0 = 1")});
    std::size_t enfileirados = 0;
    andamento_.inicio(static_cast<int>(alunos.size()));
    for (std::size_t numero = 0; numero < alunos.size(); ++numero) {
        const Destinatario& aluno = alunos[numero];
        for (const QString& imei : aluno.imeis) {
            // A student with two of the three slots filled gets two rows; one with none gets no
            // row, yet still moves the gauge below.
            if (!slotPreenchido(imei))
                continue;
            tblComunicado.open();
            tblComunicado.insert();
            // Read once per row, so that the date, stored at midnight, and the time come from the
            // same instant even when the day turns meanwhile.
            const QDateTime agora = QDateTime::currentDateTime();
            tblComunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(texto);
            tblComunicado.fieldByName(QStringLiteral("dtComunicado"))
                .setAsDateTime(QDateTime(agora.date(), QTime(0, 0)));
            tblComunicado.fieldByName(QStringLiteral("HrComunicado")).setAsDateTime(agora);
            tblComunicado.fieldByName(QStringLiteral("Ativo")).setAsString(QStringLiteral("S"));
            tblComunicado.fieldByName(QStringLiteral("CodCli")).setAsString(aluno.codcli);
            tblComunicado.fieldByName(QStringLiteral("IMEI")).setAsString(imei);
            tblComunicado.fieldByName(QStringLiteral("cnpj")).setAsString(cnpj);
            // Exactly one of the two columns is written: `dataProgramada` is ignored for an
            // immediate announcement.
            if (modo == ModoDeEnvio::Imediato)
                tblComunicado.fieldByName(QStringLiteral("EnvioImediato")).setAsString(QStringLiteral("S"));
            else
                tblComunicado.fieldByName(QStringLiteral("DtParaEnvio"))
                    .setAsDateTime(QDateTime(dataProgramada, QTime(0, 0)));
            tblComunicado.post();
            tblComunicado.close();
            ++enfileirados;
        }
        andamento_.posicao(static_cast<int>(numero + 1));
        andamento_.eventos();
    }
    return enfileirados;
}

} // namespace announcements
