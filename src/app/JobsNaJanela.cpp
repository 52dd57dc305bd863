/*
 * Connects the jobs' progress and results to the window's own state. Before a job starts, antes
 * clears the counts it will fill, so that a job that fails early does not leave the previous run's
 * numbers behind. The result calls then store the new ones, and andamento supplies the reporter
 * that draws the progress.
 */
#include "app/JobsNaJanela.h"

#include "announcements/Leituras.h"
#include "app/AbaComunicados.h"
#include "app/AbaNotas.h"
#include "app/BarraDeStatus.h"
#include "grades/Publicacao.h"

namespace {

// The hourly run's pause after each job, in milliseconds.
constexpr int pausa = 6000;

} // namespace

TfrmCadAparelho::JobsNaJanela::JobsNaJanela(TfrmCadAparelho& janela)
    : janela_(janela)
{
}

// One reporter exists at a time: emplace destroys the one before, so a reference returned earlier
// must not be used after the next call.
jobs::Andamento& TfrmCadAparelho::JobsNaJanela::andamento(jobs::Etapa etapa)
{
    const auto eventos = [this] { janela_.ProcessMessages(); };
    switch (etapa) {
    case jobs::Etapa::Imeis:
        andamento_.emplace(eventos, *janela_.barraDeStatus_);
        break;
    case jobs::Etapa::Comunicados:
        andamento_.emplace(eventos, *janela_.comunicados_);
        break;
    case jobs::Etapa::Notas:
        andamento_.emplace(eventos, *janela_.barraDeStatus_, janela_.notas_);
        break;
    }
    return *andamento_;
}

void TfrmCadAparelho::JobsNaJanela::antes(jobs::Etapa etapa)
{
    if (etapa == jobs::Etapa::Comunicados)
        janela_.comunicadosPendentes_ = 0;
    if (etapa == jobs::Etapa::Notas) {
        janela_.notasRecusadas_ = 0;
        janela_.notasExtraidas_ = 0;
    }
}

void TfrmCadAparelho::JobsNaJanela::depois(jobs::Etapa)
{
    // With pausar false, as it starts, jobs follow each other without waiting.
    if (pausar)
        janela_.environment_.pause(pausa);
}

void TfrmCadAparelho::JobsNaJanela::comunicados(std::size_t, std::size_t pendentes)
{
    janela_.comunicadosPendentes_ = pendentes;
}

void TfrmCadAparelho::JobsNaJanela::leituras(const announcements::ResultadoDasLeituras& leituras)
{
    // What keeps the read dates from coming is no failure of the upload:
    // they come with a later run.
    janela_.falhaDasLeituras_ = leituras.falha;
    // Refreshed even when the reading failed, after the failure text is stored.
    janela_.AtualizarLeituras();
}

void TfrmCadAparelho::JobsNaJanela::notas(const grades::Publicacao& publicacao)
{
    janela_.notasRecusadas_ = static_cast<int>(publicacao.resultado().recusadas.size());
    janela_.notasExtraidas_ = publicacao.resultado().extraidas;
}
