// The "COMUNICADOS" tab's jobs: an announcement queued for the guardians of
// the listed students, and every pending one uploaded.

#include "announcements/Comunicados.h"
#include "announcements/Envio.h"
#include "announcements/Fila.h"
#include "announcements/Leituras.h"
#include "app/AbaComunicados.h"
#include "app/AbaLeituras.h"
#include "app/AndamentoDaJanela.h"
#include "app/JobsNaJanela.h"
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
    const std::vector<announcements::Destinatario> alunos = comunicados_->alunosListados();
    const QString cnpj = text::SoNumeros(qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString());
    app::AndamentoDaJanela andamento([this] { ProcessMessages(); }, *comunicados_);
    announcements::Fila(ConexaoLocal, andamento).enfileirar(alunos, comunicado, cnpj, envio, dataProgramada);
    EnviarMensagens();
}

QString TfrmCadAparelho::arquivoAntigoEmVoo() const
{
    return announcements::arquivoAntigoEmVoo(environment_.dataFolder);
}

void TfrmCadAparelho::EnviarMensagens()
{
    comunicadosPendentes_ = 0;
    VezDaJanela vez(*this, QStringLiteral("envio de comunicados"));
    JobsNaJanela jobs(*this);
    ciclo(vez, jobs).comunicados();
}

void TfrmCadAparelho::AtualizarLeituras()
{
    leituras_->atualizar(falhaDasLeituras_);
}
