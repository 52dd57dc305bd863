#pragma once

#include "jobs/Andamento.h"

#include <QStringList>

#include <functional>

namespace app {

// Where a part of the window shows a job's progress: a gauge's range and
// position, and, where the part has them, the lines of what is being sent
// and the statements the cloud refused.
class MostradorDeAndamento {
public:
    virtual void inicio(int total) = 0;
    virtual void posicao(int posicao) = 0;
    virtual void rotulos(const QStringList& linhas);
    virtual void recusada(const QStringList& comando);

protected:
    ~MostradorDeAndamento() = default;
};

// A job's progress on the window: the gauge of one part, the details in
// another (or none), the window handling its events in between.
class AndamentoDaJanela : public jobs::Andamento {
public:
    AndamentoDaJanela(std::function<void()> eventos, MostradorDeAndamento& medidor,
                      MostradorDeAndamento* detalhes = nullptr);

    void inicio(int total) override;
    void posicao(int posicao) override;
    void rotulos(const QStringList& linhas) override;
    void recusada(const QStringList& comando) override;
    void eventos() override;

private:
    std::function<void()> eventos_;
    MostradorDeAndamento& medidor_;
    MostradorDeAndamento* detalhes_;
};

} // namespace app
