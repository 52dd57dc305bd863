/*
 * Forwards a job's progress calls to the window's widgets. The widgets are only pointed to and
 * never deleted here, so they and the window must outlive this object. The gauge must not be null,
 * while the list of refused statements may be.
 */
#include "app/AndamentoDaJanela.h"

#include "app/Gauge.h"
#include "app/UCadAparelho.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace app {

AndamentoDaJanela::AndamentoDaJanela(TfrmCadAparelho& janela, TGauge* gauge, QList<QLabel*> rotulos,
                                     QPlainTextEdit* recusadas)
    : janela_(janela)
    , gauge_(gauge)
    , rotulos_(std::move(rotulos))
    , recusadas_(recusadas)
{
}

void AndamentoDaJanela::inicio(int total)
{
    gauge_->setMinValue(0);
    gauge_->setMaxValue(total);
}

void AndamentoDaJanela::posicao(int posicao)
{
    gauge_->setProgress(posicao);
}

void AndamentoDaJanela::rotulos(const QStringList& linhas)
{
    // Runs over the labels, not the lines: with three labels and one line, value() gives empty
    // text for the other two and clears them, and surplus lines are dropped.
    for (qsizetype i = 0; i < rotulos_.size(); ++i)
        rotulos_[i]->setText(linhas.value(i));
}

void AndamentoDaJanela::recusada(const QStringList& comando)
{
    if (!recusadas_)
        return;
    recusadas_->appendPlainText(comando.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    recusadas_->appendPlainText(QStringLiteral(" "));
    recusadas_->appendPlainText(QStringLiteral(" "));
}

void AndamentoDaJanela::eventos()
{
    janela_.ProcessMessages();
}

} // namespace app
