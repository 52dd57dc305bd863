/*
 * Splits a job's progress between two parts of the window: range and position go to the gauge,
 * label lines and refused statements to the optional details part.
 */
#include "app/AndamentoDaJanela.h"

#include <utility>

namespace app {

void MostradorDeAndamento::rotulos(const QStringList&) {}

void MostradorDeAndamento::recusada(const QStringList&) {}

// Neither part is owned, so both must outlive this object.
AndamentoDaJanela::AndamentoDaJanela(std::function<void()> eventos, MostradorDeAndamento& medidor,
                                     MostradorDeAndamento* detalhes)
    : eventos_(std::move(eventos))
    , medidor_(medidor)
    , detalhes_(detalhes)
{
}

void AndamentoDaJanela::inicio(int total)
{
    medidor_.inicio(total);
}

void AndamentoDaJanela::posicao(int posicao)
{
    medidor_.posicao(posicao);
}

void AndamentoDaJanela::rotulos(const QStringList& linhas)
{
    if (detalhes_)
        detalhes_->rotulos(linhas);
}

void AndamentoDaJanela::recusada(const QStringList& comando)
{
    if (detalhes_)
        detalhes_->recusada(comando);
}

void AndamentoDaJanela::eventos()
{
    // An empty std::function would throw here, so the constructor needs a callable one.
    eventos_();
}

} // namespace app
