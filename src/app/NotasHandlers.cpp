// The "ENVIAR NOTAS" tab's job: the school year's grades to the cloud.

#include "app/AbaNotas.h"
#include "app/AndamentoDaJanela.h"
#include "app/BarraDeStatus.h"
#include "app/JobsNaJanela.h"
#include "app/UCadAparelho.h"
#include "grades/Publicacao.h"
#include "program/Dialogs.h"

// Asks before anything starts, so a "no" leaves the counters and the cloud as they were. The
// closing message is reached only if EnviarNotas() did not throw.
void TfrmCadAparelho::btnEnviarNotasClick()
{
    const Job job(*this);
    if (!environment_.dialogs->ask(QStringLiteral("Deseja gerar agora as notas?")))
        return;
    EnviarNotas();
    // The terminate callback is optional and is tested before being called.
    if (notas_->encerrarAoTerminar() && environment_.terminate)
        environment_.terminate();
    environment_.dialogs->inform(QStringLiteral("Processo concluído com sucesso"));
}

void TfrmCadAparelho::EnviarNotas()
{
    // Zeroed before the turn is requested, so no figure from an earlier run survives.
    notasRecusadas_ = 0;
    notasExtraidas_ = 0;
    VezDaJanela vez(*this, QStringLiteral("publicação das notas"));
    JobsNaJanela jobs(*this);
    ciclo(vez, jobs).notas();
}
