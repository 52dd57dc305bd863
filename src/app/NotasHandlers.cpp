// The "ENVIAR NOTAS" tab.

#include "app/AndamentoDaJanela.h"
#include "app/UCadAparelho.h"
#include "grades/Publicacao.h"
#include "program/Dialogs.h"

#include <QCheckBox>
#include <QSpinBox>

void TfrmCadAparelho::btnEnviarNotasClick()
{
    const Job job(*this);
    if (!environment_.dialogs->ask(QStringLiteral("Deseja gerar agora as notas?")))
        return;
    EnviarNotas();
    if (CheckBox1->isChecked() && environment_.terminate)
        environment_.terminate();
    environment_.dialogs->inform(QStringLiteral("Processo concluído com sucesso"));
}

void TfrmCadAparelho::EnviarNotas()
{
    notasRecusadas_ = 0;
    notasExtraidas_ = 0;
    Vez vez(*this, QStringLiteral("publicação das notas"));
    execucao()->etapa(jobs::Etapa::Notas);
    app::AndamentoDaJanela andamento(*this, Gauge1, {Label12, Label13, Label14}, Memo2);
    grades::Publicacao publicacao(ConexaoLocal, ConexaoRemota, andamento, vez.daEscola());
    try {
        publicacao.executar(SpinEdit1->text());
    } catch (...) {
        notasRecusadas_ = static_cast<int>(publicacao.resultado().recusadas.size());
        notasExtraidas_ = publicacao.resultado().extraidas;
        throw;
    }
    notasRecusadas_ = static_cast<int>(publicacao.resultado().recusadas.size());
    notasExtraidas_ = publicacao.resultado().extraidas;
    execucao()->notas(notasExtraidas_ - static_cast<std::size_t>(notasRecusadas_),
                      static_cast<std::size_t>(notasRecusadas_));
}
