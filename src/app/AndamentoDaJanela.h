#pragma once

#include "jobs/Andamento.h"

#include <QList>

class QLabel;
class QPlainTextEdit;
class TGauge;
class TfrmCadAparelho;

namespace app {

// A job's progress on the window: a gauge, the labels of what is being sent
// and the list of refused statements, where the job's tab has them; the
// window handles its events in between.
class AndamentoDaJanela : public jobs::Andamento {
public:
    AndamentoDaJanela(TfrmCadAparelho& janela, TGauge* gauge, QList<QLabel*> rotulos = {},
                      QPlainTextEdit* recusadas = nullptr);

    void inicio(int total) override;
    void posicao(int posicao) override;
    void rotulos(const QStringList& linhas) override;
    void recusada(const QStringList& comando) override;
    void eventos() override;

private:
    TfrmCadAparelho& janela_;
    TGauge* gauge_;
    QList<QLabel*> rotulos_;
    QPlainTextEdit* recusadas_;
};

} // namespace app
