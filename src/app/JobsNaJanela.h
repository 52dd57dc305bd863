#pragma once

#include "app/AndamentoDaJanela.h"
#include "app/UCadAparelho.h"
#include "program/Ciclo.h"

#include <optional>

// The window's side of the jobs: each job's gauge (the status bar's for the
// devices and the grades, with the grades' labels and refused statements on
// their tab; the announcements' own), what the last upload and publication
// left for the operator, the board of reads refreshed, and the cycle's pause.
class TfrmCadAparelho::JobsNaJanela : public program::Acompanhamento {
public:
    explicit JobsNaJanela(TfrmCadAparelho& janela);

    jobs::Andamento& andamento(jobs::Etapa etapa) override;
    void antes(jobs::Etapa etapa) override;
    void depois(jobs::Etapa etapa) override;
    void comunicados(std::size_t enviados, std::size_t pendentes) override;
    void leituras(const announcements::ResultadoDasLeituras& leituras) override;
    void notas(const grades::Publicacao& publicacao) override;

    // Only the hourly run pauses after each of its jobs.
    bool pausar = false;

private:
    TfrmCadAparelho& janela_;
    std::optional<app::AndamentoDaJanela> andamento_;
};
