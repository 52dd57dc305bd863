#include "program/Ciclo.h"

#include "announcements/Envio.h"
#include "announcements/Leituras.h"
#include "announcements/QuadroGuardado.h"
#include "devices/Sincronia.h"
#include "grades/Publicacao.h"

#include <utility>

namespace program {

Ciclo::Ciclo(db::Connection& local, db::Connection& nuvem, QString periodo, QString arquivoAntigoEmVoo, jobs::Vez& vez,
             jobs::Execucao& execucao, Acompanhamento& acompanhamento, int diasDeLeitura)
    : local_(local)
    , nuvem_(nuvem)
    , periodo_(std::move(periodo))
    , arquivoAntigoEmVoo_(std::move(arquivoAntigoEmVoo))
    , vez_(vez)
    , execucao_(execucao)
    , acompanhamento_(acompanhamento)
    , diasDeLeitura_(diasDeLeitura)
{
}

void Ciclo::executar()
{
    aparelhos();
    acompanhamento_.depois(jobs::Etapa::Imeis);
    comunicados();
    acompanhamento_.depois(jobs::Etapa::Comunicados);
    notas();
    acompanhamento_.depois(jobs::Etapa::Notas);
}

void Ciclo::comecar(jobs::Etapa etapa)
{
    etapa_ = etapa;
    acompanhamento_.antes(etapa);
    execucao_.etapa(etapa);
}

void Ciclo::aparelhos()
{
    comecar(jobs::Etapa::Imeis);
    const devices::ResultadoDaSincronia imeis =
        devices::Sincronia(local_, nuvem_, periodo_, acompanhamento_.andamento(jobs::Etapa::Imeis), vez_).executar();
    execucao_.aparelhos(imeis.verificados, imeis.gravadas);
    acompanhamento_.aparelhos(imeis);
    execucao_.trocas(imeis.trocas);
    acompanhamento_.trocas(imeis.trocas);
}

void Ciclo::comunicados()
{
    comecar(jobs::Etapa::Comunicados);
    jobs::Andamento& andamento = acompanhamento_.andamento(jobs::Etapa::Comunicados);
    announcements::Envio envio(local_, nuvem_, arquivoAntigoEmVoo_, andamento, vez_);
    // What reached the cloud, whether or not the upload got to the end.
    const auto enviados = [&] {
        execucao_.comunicados(envio.enviados());
        acompanhamento_.comunicados(envio.enviados(), envio.pendentes());
    };
    try {
        envio.executar();
    } catch (...) {
        enviados();
        throw;
    }
    enviados();
    // Whoever read them in the app since the last run, whatever day the read
    // carries. What keeps the dates
    // from coming is no failure of the upload: they come with a later run.
    acompanhamento_.antesDasLeituras();
    const announcements::ResultadoDasLeituras leituras = announcements::trazerLeituras(local_, nuvem_, andamento, vez_,
                                                                                       diasDeLeitura_);
    // The reading board as the rows are now, before the window shows it
    // (only the announcements whose rows changed, the window's events
    // handled in between); without it, it is summed from the rows each time
    // it is read.
    announcements::guardarQuadroSeDer(local_, periodo_, announcements::diasDoQuadro, &andamento);
    acompanhamento_.leituras(leituras);
}

void Ciclo::notas()
{
    comecar(jobs::Etapa::Notas);
    grades::Publicacao publicacao(local_, nuvem_, acompanhamento_.andamento(jobs::Etapa::Notas), vez_);
    try {
        publicacao.executar(periodo_);
    } catch (...) {
        acompanhamento_.notas(publicacao);
        throw;
    }
    const std::size_t recusadas = publicacao.resultado().recusadas.size();
    execucao_.notas(publicacao.resultado().extraidas - recusadas, recusadas);
    acompanhamento_.notas(publicacao);
}

} // namespace program
