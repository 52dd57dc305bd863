// The device actions of the "CADASTROS" tab, and the job that applies every
// device.

#include "app/AbaCadastros.h"
#include "app/AndamentoDaJanela.h"
#include "app/BarraDeStatus.h"
#include "app/UCadAparelho.h"
#include "devices/Aplicacao.h"
#include "program/Dialogs.h"

void TfrmCadAparelho::Button1Click()
{
    cadastros_->pesquisar();
}

// The chosen device is noted before the question and made current again after the answer, because
// events handled in between can move the current record, and remove acts on whichever is current.
// An unread or empty list ends without a question.
void TfrmCadAparelho::DBGrid1CtrlDelete()
{
    // Held while the question is open, so that the hourly run cannot read
    // the list again under it.
    const Job job(*this);
    db::Query& qryLista = cadastros_->lista();
    if (!qryLista.active() || qryLista.recordCount() == 0)
        return;
    const std::optional<QString> escolhido = cadastros_->aparelhoEscolhido();
    if (!environment_.dialogs->confirm(QStringLiteral("Delete record?")))
        return;
    cadastros_->voltarAoAparelho(escolhido);
    qryLista.remove();
}

// Works on the list's current record, so the caller must have placed it and must hold the Job.
void TfrmCadAparelho::aplicarAparelhoAtual(bool processEvents)
{
    db::Query& qryLista = cadastros_->lista();
    const devices::Aparelho aparelho{qryLista.fieldByName(QStringLiteral("imei")).asString(),
                                     qryLista.fieldByName(QStringLiteral("tel")).asString()};
    // Comes before execucao(), since taking the lock is what creates the run's record. If the
    // window already holds the lock, this joins the run in progress. Declared first, it is also
    // destroyed last, after the work that relies on it.
    VezDaJanela vez(*this, QStringLiteral("gravação de um IMEI nos alunos"));
    execucao()->etapa(jobs::Etapa::Imeis);
    app::AndamentoDaJanela andamento([this] { ProcessMessages(); }, *barraDeStatus_);
    devices::Aplicacao aplicacao(ConexaoLocal, periodoLetivo(), andamento, vez.daEscola());
    aplicacao.aplicarUm(aparelho, processEvents);
    // Reached only when the device was applied without an exception; otherwise the run is left
    // pending, to be closed as a failure.
    execucao()->aparelhos(1, aplicacao.gravadas());
    execucao()->trocas(aplicacao.trocas());
}

void TfrmCadAparelho::APLICARESSEIMEINOCADASTRODEALUNOS1Click()
{
    // Held while the question is open, so that the hourly run cannot read
    // the list again under it.
    const Job job(*this);
    db::Query& qryLista = cadastros_->lista();
    if (qryLista.active() && qryLista.recordCount() == 0) {
        environment_.dialogs->warn(QStringLiteral("Não há aparelho na lista."));
        return;
    }
    const std::optional<QString> escolhido = cadastros_->aparelhoEscolhido();
    if (!environment_.dialogs->ask(QStringLiteral("Aplicar esse IMEI no cadastro de aluno?")))
        return;
    cadastros_->voltarAoAparelho(escolhido);
    aplicarAparelhoAtual(false);
    environment_.dialogs->inform(QStringLiteral("Processo realizado com sucesso"));
}

void TfrmCadAparelho::btnAplicarTelefonesClick()
{
    // A second job is turned away here with a warning, before its question is asked.
    const Job job(*this);
    if (!environment_.dialogs->ask(QStringLiteral("Aplicar esse IMEI no cadastro de todos os alunos?")))
        return;
    AplicarTelefones();
    environment_.dialogs->inform(QStringLiteral("Processo realizado com sucesso"));
}

// Goes by what the list holds, so limparPesquisa comes before the new reading: a search left in
// place would limit the run to the devices it finds. The caller holds the Job.
void TfrmCadAparelho::AplicarTelefones()
{
    db::Query& qryLista = cadastros_->lista();
    cadastros_->limparPesquisa();
    Button1Click();
    qryLista.first();
    VezDaJanela vez(*this, QStringLiteral("gravação dos IMEIs nos alunos"));
    execucao()->etapa(jobs::Etapa::Imeis);
    app::AndamentoDaJanela andamento([this] { ProcessMessages(); }, *barraDeStatus_);
    devices::Aplicacao aplicacao(ConexaoLocal, periodoLetivo(), andamento, vez.daEscola());
    const std::size_t verificados = aplicacao.aplicarLista(qryLista);
    execucao()->aparelhos(verificados, aplicacao.gravadas());
    execucao()->trocas(aplicacao.trocas());
    // The list ends past its last device, as after walking it.
    qryLista.setRecNo(qryLista.recordCount());
    qryLista.next();
    ProcessMessages();
}
