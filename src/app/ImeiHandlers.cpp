// The IMEI actions of the "CADASTROS" tab, and the job that applies every
// device.

#include "app/AndamentoDaJanela.h"
#include "app/UCadAparelho.h"
#include "devices/Aplicacao.h"
#include "program/Dialogs.h"

#include <QLineEdit>
#include <QSpinBox>

void TfrmCadAparelho::aplicarAparelhoAtual(bool processEvents)
{
    const devices::Aparelho aparelho{qryLista.fieldByName(QStringLiteral("imei")).asString(),
                                     qryLista.fieldByName(QStringLiteral("tel")).asString()};
    Vez vez(*this, QStringLiteral("gravação de um IMEI nos alunos"));
    execucao()->etapa(jobs::Etapa::Imeis);
    app::AndamentoDaJanela andamento(*this, Gauge1);
    devices::Aplicacao aplicacao(ConexaoLocal, SpinEdit1->text(), andamento, vez.daEscola());
    aplicacao.aplicarUm(aparelho, processEvents);
    execucao()->aparelhos(1, aplicacao.gravadas());
}

void TfrmCadAparelho::APLICARESSEIMEINOCADASTRODEALUNOS1Click()
{
    // Held while the question is open, so that the hourly run cannot read
    // the list again under it.
    const Job job(*this);
    if (qryLista.active() && qryLista.recordCount() == 0) {
        environment_.dialogs->warn(QStringLiteral("Não há aparelho na lista."));
        return;
    }
    const std::optional<QString> escolhido = aparelhoEscolhido();
    if (!environment_.dialogs->ask(QStringLiteral("Aplicar esse IMEI no cadastro de aluno?")))
        return;
    voltarAoAparelho(escolhido);
    aplicarAparelhoAtual(false);
    environment_.dialogs->inform(QStringLiteral("Processo realizado com sucesso"));
}

void TfrmCadAparelho::btnAplicarTelefonesClick()
{
    const Job job(*this);
    if (!environment_.dialogs->ask(QStringLiteral("Aplicar esse IMEI no cadastro de todos os alunos?")))
        return;
    AplicarTelefones();
    environment_.dialogs->inform(QStringLiteral("Processo realizado com sucesso"));
}

void TfrmCadAparelho::AplicarTelefones()
{
    Edit1->clear();
    Button1Click();
    qryLista.first();
    Vez vez(*this, QStringLiteral("gravação dos IMEIs nos alunos"));
    execucao()->etapa(jobs::Etapa::Imeis);
    app::AndamentoDaJanela andamento(*this, Gauge1);
    devices::Aplicacao aplicacao(ConexaoLocal, SpinEdit1->text(), andamento, vez.daEscola());
    const std::size_t verificados = aplicacao.aplicarLista(qryLista);
    execucao()->aparelhos(verificados, aplicacao.gravadas());
    // The list ends past its last device, as after walking it.
    qryLista.setRecNo(qryLista.recordCount());
    qryLista.next();
    ProcessMessages();
}
