// Writing the devices' IMEIs into the guardian slots of the students whose
// guardian's phone ends with the device's phone key.

#include "app/Dialogs.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "devices/Aparelhos.h"
#include "devices/Correspondencia.h"
#include "text/Normalizacao.h"

#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <vector>

void TfrmCadAparelho::aplicarAparelhoAtual(bool processEvents)
{
    const QString IMEI = qryLista.fieldByName(QStringLiteral("imei")).asString();
    const QString TEL = text::ChaveTelefone(qryLista.fieldByName(QStringLiteral("tel")).asString());
    if (!devices::temImei({IMEI, {}}))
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
    const auto total = static_cast<int>(qryLista.recordCount());
    Gauge1->setMinValue(0);
    Gauge1->setMaxValue(total);

    // Read by position: moving the list's current row would repaint the
    // device grid once per device.
    std::vector<devices::Aparelho> aparelhos;
    const std::size_t imei = qryLista.indexOf(QStringLiteral("imei"));
    const std::size_t tel = qryLista.indexOf(QStringLiteral("tel"));
    for (std::size_t row = 0; row < qryLista.recordCount(); ++row)
        aparelhos.push_back({qryLista.text(row, imei), qryLista.text(row, tel)});

    // Without an IMEI to write, the students are not even read.
    if (std::any_of(aparelhos.cbegin(), aparelhos.cend(), devices::temImei))
        gravarImeis(aparelhos, total);
    if (total > 0)
        Gauge1->setProgress(total);
    // The list ends past its last device, as after walking it.
    qryLista.setRecNo(qryLista.recordCount());
    qryLista.next();
    ProcessMessages();
}

void TfrmCadAparelho::gravarImeis(const std::vector<devices::Aparelho>& aparelhos, int total)
{
    // Every enrolment of the year with its phones, read once; every device
    // is then matched in memory, with the same rule and the same first row
    // as the single-device action's statements.
    qryTelefones.close();
    qryTelefones.setSql(devices::sqlAlunosComTelefones(SpinEdit1->text()));
    qryTelefones.open();
    ProcessMessages();
    std::vector<devices::Matricula> matriculas;
    matriculas.reserve(qryTelefones.recordCount());
    const db::Field codcli = qryTelefones.fieldByName(QStringLiteral("codcli"));
    std::array<db::Field, 3> vagas{qryTelefones.fieldByName(devices::slot(devices::Responsavel::Pai)),
                                   qryTelefones.fieldByName(devices::slot(devices::Responsavel::Mae)),
                                   qryTelefones.fieldByName(devices::slot(devices::Responsavel::Responsavel))};
    std::array<std::vector<db::Field>, 3> telefones;
    for (std::size_t r = 0; r < devices::responsaveis.size(); ++r) {
        for (const QString& coluna : devices::colunasDeTelefone(devices::responsaveis[r]))
            telefones[r].push_back(qryTelefones.fieldByName(coluna));
    }
    for (qryTelefones.first(); !qryTelefones.eof(); qryTelefones.next()) {
        devices::Matricula matricula{codcli.asString(), {}, {}};
        for (std::size_t r = 0; r < vagas.size(); ++r) {
            matricula.imeis[r] = vagas[r].asString();
            for (const db::Field& telefone : telefones[r]) {
                if (!telefone.isNull())
                    matricula.telefones[r] << telefone.asString();
            }
        }
        matriculas.push_back(std::move(matricula));
    }

    const std::vector<devices::Gravacao> gravacoes = devices::planejarGravacoes(matriculas, aparelhos);
    for (std::size_t i = 0; i < gravacoes.size(); ++i) {
        const devices::Gravacao& gravacao = gravacoes[i];
        qryTelefones.setRecNo(gravacao.matricula + 1);
        qryTelefones.edit();
        qryTelefones.fieldByName(devices::slot(devices::responsaveis[gravacao.responsavel])).setAsString(gravacao.imei);
        qryTelefones.post();
        Gauge1->setProgress(static_cast<int>(static_cast<std::size_t>(total) * (i + 1) / gravacoes.size()));
        if (i % 100 == 99)
            ProcessMessages();
    }
}
