// Writing the devices' IMEIs into the guardian slots of the students whose
// guardian's phone ends with the device's phone key.

#include "app/Dialogs.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "devices/Aparelhos.h"
#include "text/Normalizacao.h"

#include <QLineEdit>
#include <QSpinBox>

void TfrmCadAparelho::aplicarAparelhoAtual(bool processEvents)
{
    const QString IMEI = qryLista.fieldByName(QStringLiteral("imei")).asString();
    const QString TEL = text::ChaveTelefone(qryLista.fieldByName(QStringLiteral("tel")).asString());
    // Writing an empty IMEI would unlink the device a guardian had linked.
    if (IMEI.trimmed().isEmpty())
        return;

    for (const devices::Responsavel responsavel : devices::responsaveis) {
        qryTelefones.close();
        qryTelefones.setSql(devices::sqlAlunosDoTelefone(responsavel, SpinEdit1->text(), TEL));
        qryTelefones.open();
        if (processEvents)
            ProcessMessages();
        if (qryTelefones.recordCount() > 0) {
            qryTelefones.edit();
            qryTelefones.fieldByName(devices::slot(responsavel)).setAsString(IMEI);
            qryTelefones.post();
            if (processEvents)
                ProcessMessages();
        }
    }
}

void TfrmCadAparelho::APLICARESSEIMEINOCADASTRODEALUNOS1Click()
{
    refuseWhileBusy();
    if (qryLista.active() && qryLista.recordCount() == 0) {
        environment_.dialogs->warn(QStringLiteral("Não há aparelho na lista."));
        return;
    }
    if (!environment_.dialogs->ask(QStringLiteral("Aplicar esse IMEI no cadastro de aluno?")))
        return;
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
    Gauge1->setMinValue(0);
    Gauge1->setMaxValue(static_cast<int>(qryLista.recordCount()));
    while (!qryLista.eof()) {
        aplicarAparelhoAtual(true);
        Gauge1->setProgress(static_cast<int>(qryLista.recNo()));
        qryLista.next();
        ProcessMessages();
    }
}
