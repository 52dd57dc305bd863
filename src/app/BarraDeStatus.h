#pragma once

#include "app/AndamentoDaJanela.h"

#include <QWidget>

class TGauge;

namespace app {

// The status bar: the gauge of the IMEIs' and the grades' progress.
class BarraDeStatus : public QWidget, public MostradorDeAndamento {
    Q_OBJECT
public:
    explicit BarraDeStatus(QWidget* parent);

    void inicio(int total) override;
    void posicao(int posicao) override;

private:
    TGauge* Gauge1 = nullptr;
};

} // namespace app
