// The "COMUNICADOS" tab's jobs: an announcement queued for the guardians of
// the listed students, and every pending one uploaded.

#include "announcements/Comunicados.h"
#include "announcements/Envio.h"
#include "announcements/Leituras.h"
#include "app/AbaComunicados.h"
#include "app/AbaLeituras.h"
#include "app/AndamentoDaJanela.h"
#include "app/UCadAparelho.h"
#include "db/Conversion.h"
#include "db/Error.h"
#include "program/Dialogs.h"
#include "text/Normalizacao.h"

#include <QDateTime>

#include <vector>

void TfrmCadAparelho::Edit2Change()
{
    comunicados_->selecionarAlunos();
}

void TfrmCadAparelho::DBLookupComboBox1CloseUp()
{
    Edit2Change();
}

void TfrmCadAparelho::btnEnviarMensagensClick()
{
    const Job job(*this);
    if (comunicados_->mensagemVazia()) {
        environment_.dialogs->warn(QStringLiteral("Não há mensagem a ser enviada"));
        throw SilentAbort{};
    }
    const announcements::ModoDeEnvio envio = comunicados_->envio();
    const QDate dataProgramada = comunicados_->dataProgramada();
    const QString recusa = announcements::recusaDoEnvio(envio, dataProgramada, QDate::currentDate());
    if (!recusa.isEmpty())
        throw OperatorWarning(recusa);
    if (!environment_.dialogs->ask(QStringLiteral("Enviar mensagem agora?")))
        return;
    // Before anything is queued: while another run holds the school, the
    // operator is told and nothing is stored.
    const VezDaJanela vez(*this, QStringLiteral("envio de comunicados"));

    qryEmpresa.open();
    const QString comunicado = announcements::textoComunicado(comunicados_->mensagem());
    // The students listed when the operator confirmed: whatever the window
    // does with the student list meanwhile, they are the ones who get it.
    const std::vector<app::AlunoConfirmado> alunos = comunicados_->alunosListados();
    enfileirarComunicados(alunos, comunicado, envio, dataProgramada);
    EnviarMensagens();
}

void TfrmCadAparelho::enfileirarComunicados(const std::vector<app::AlunoConfirmado>& alunos, const QString& comunicado,
                                            announcements::ModoDeEnvio envio, const QDate& dataProgramada)
{
    const QString cnpj = text::SoNumeros(qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString());
    db::Query& tblComunicado = comunicados_->fila();
    comunicados_->inicio(static_cast<int>(alunos.size()));
    for (std::size_t numero = 0; numero < alunos.size(); ++numero) {
        const app::AlunoConfirmado& aluno = alunos[numero];
        for (const QString& imei : aluno.imeis) {
            if (!announcements::slotPreenchido(imei))
                continue;
            tblComunicado.open();
            tblComunicado.insert();
            const QDateTime agora = QDateTime::currentDateTime();
            tblComunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(comunicado);
            tblComunicado.fieldByName(QStringLiteral("dtComunicado"))
                .setAsDateTime(QDateTime(agora.date(), QTime(0, 0)));
            tblComunicado.fieldByName(QStringLiteral("HrComunicado")).setAsDateTime(agora);
            tblComunicado.fieldByName(QStringLiteral("Ativo")).setAsString(QStringLiteral("S"));
            tblComunicado.fieldByName(QStringLiteral("CodCli")).setAsString(aluno.codcli);
            tblComunicado.fieldByName(QStringLiteral("IMEI")).setAsString(imei);
            tblComunicado.fieldByName(QStringLiteral("cnpj")).setAsString(cnpj);
            if (envio == announcements::ModoDeEnvio::Imediato)
                tblComunicado.fieldByName(QStringLiteral("EnvioImediato")).setAsString(QStringLiteral("S"));
            else
                tblComunicado.fieldByName(QStringLiteral("DtParaEnvio"))
                    .setAsDateTime(QDateTime(dataProgramada, QTime(0, 0)));
            tblComunicado.post();
            tblComunicado.close();
        }
        comunicados_->posicao(static_cast<int>(numero + 1));
        ProcessMessages();
    }
}

QString TfrmCadAparelho::registroEmVoo() const
{
    return announcements::registroEmVoo(environment_.dataFolder);
}

void TfrmCadAparelho::EnviarMensagens()
{
    comunicadosPendentes_ = 0;
    VezDaJanela vez(*this, QStringLiteral("envio de comunicados"));
    execucao()->etapa(jobs::Etapa::Comunicados);
    app::AndamentoDaJanela andamento([this] { ProcessMessages(); }, *comunicados_);
    announcements::Envio envio(ConexaoLocal, ConexaoRemota, registroEmVoo(), andamento, vez.daEscola());
    try {
        envio.executar();
    } catch (...) {
        comunicadosPendentes_ = envio.pendentes();
        execucao()->comunicados(envio.enviados());
        throw;
    }
    comunicadosPendentes_ = envio.pendentes();
    execucao()->comunicados(envio.enviados());
    // The read dates since the last run. What keeps them from coming is no
    // failure of the upload: they come with a later run.
    const announcements::ResultadoDasLeituras leituras = announcements::trazerLeituras(ConexaoLocal, ConexaoRemota,
                                                                                       andamento, vez.daEscola());
    falhaDasLeituras_ = leituras.falha;
    AtualizarLeituras();
}

void TfrmCadAparelho::AtualizarLeituras()
{
    leituras_->atualizar(falhaDasLeituras_);
}
