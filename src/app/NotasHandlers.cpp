// The "ENVIAR NOTAS" tab's job: the school year's grades to the cloud.

#include "app/AbaNotas.h"
#include "app/AndamentoDaJanela.h"
#include "app/BarraDeStatus.h"
#include "app/UCadAparelho.h"
#include "grades/Publicacao.h"
#include "program/Dialogs.h"

void TfrmCadAparelho::btnEnviarNotasClick()
{
    const Job job(*this);
    if (!environment_.dialogs->ask(QStringLiteral("Deseja gerar agora as notas?")))
        return;
    EnviarNotas();
    if (notas_->encerrarAoTerminar() && environment_.terminate)
        environment_.terminate();
    environment_.dialogs->inform(QStringLiteral("Processo concluído com sucesso"));
}

void TfrmCadAparelho::EnviarNotas()
{
    notasRecusadas_ = 0;
    notasExtraidas_ = 0;
    VezDaJanela vez(*this, QStringLiteral("publicação das notas"));
    execucao()->etapa(jobs::Etapa::Notas);
    app::AndamentoDaJanela andamento([this] { ProcessMessages(); }, *barraDeStatus_, notas_);
    grades::Publicacao publicacao(ConexaoLocal, ConexaoRemota, andamento, vez.daEscola());
    try {
        publicacao.executar(periodoLetivo());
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
