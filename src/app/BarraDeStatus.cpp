/*
 * Passes a job's range and position on to a single gauge that fills the whole bar; inicio sets the
 * range from zero to the total, posicao the progress within it.
 */
#include "app/BarraDeStatus.h"

#include "app/Gauge.h"
#include "app/PecasDaJanela.h"

namespace app {

BarraDeStatus::BarraDeStatus(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel2"));
    setGeometry(0, 469, 680, 21);
    Gauge1 = medidor(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(0, 0, 680, 21);
}

void BarraDeStatus::inicio(int total)
{
    Gauge1->setMinValue(0);
    Gauge1->setMaxValue(total);
}

void BarraDeStatus::posicao(int posicao)
{
    Gauge1->setProgress(posicao);
}

} // namespace app
