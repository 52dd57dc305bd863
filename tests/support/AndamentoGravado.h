#pragma once

// A job's progress written down, for tests that run a job without a window.

#include "jobs/Andamento.h"
#include "jobs/Falhas.h"

#include <QString>
#include <QStringList>

namespace support {

class AndamentoGravado : public jobs::Andamento {
public:
    void inicio(int total) override { linhas << QStringLiteral("inicio %1").arg(total); }
    void posicao(int posicao) override { linhas << QStringLiteral("posicao %1").arg(posicao); }
    void rotulos(const QStringList& texto) override
    {
        linhas << QStringLiteral("rotulos ") + texto.join(QLatin1Char('/'));
    }
    void recusada(const QStringList& comando) override { recusadas << comando.join(QLatin1Char('\n')); }
    // Ends the job at the call numbered `abortarNoEvento`, as a window
    // closing under it would.
    void eventos() override
    {
        if (++eventosVistos == abortarNoEvento)
            throw SilentAbort{};
    }

    // The gauge and the labels, one line per call, in order.
    QStringList linhas;
    // Each refused statement, its lines joined.
    QStringList recusadas;
    int eventosVistos = 0;
    int abortarNoEvento = -1;
};

} // namespace support
