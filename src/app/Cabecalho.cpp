/*
 * Lays out the header at fixed positions and keeps the state of the hourly countdown in its own
 * widgets. The header doesn't count down by itself: Timer1 emits segundo once a second, and the
 * listener reads contagem and writes the next value with setContagem. The text of Label15 is
 * therefore the countdown's only store. Clicking the switch likewise only emits
 * temporizadorClicado; the timer runs once ligarTemporizador is called.
 */
#include "app/Cabecalho.h"

#include "app/PecasDaJanela.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QSpinBox>
#include <QTimer>

#include <limits>

namespace app {

Cabecalho::Cabecalho(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setGeometry(0, 0, 680, 41);
    Label2 = rotuloDaJanela(this, QStringLiteral("PERÍODO LETIVO"), 9, 2, Rotulo::Titulo);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFixedWidth(150);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(9, 16, 92, 22);
    // A QSpinBox goes from 0 to 99 unless told otherwise and clamps what it is given: a year such
    // as 2024 would become 99.
    SpinEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    CheckBox2 = caixaDeMarcar(this, QStringLiteral("USAR TEMPORIZADOR"), 163, 8, 161, 17);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Label15 = rotuloDaJanela(this, QStringLiteral("01:00:00"), 163, 25, Rotulo::Aviso);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setFixedWidth(160);
    // The school's last run, right of the countdown, up to the licence.
    ultimaExecucao = rotuloDaJanela(this, QString(), 212, 25);
    ultimaExecucao->setObjectName(QStringLiteral("ultimaExecucao"));
    // From the label's left edge at 212 to the licence at 432, less a gap of 4: 216 pixels.
    ultimaExecucao->setFixedWidth(432 - 212 - 4);
    // A file of the configuration read from where anyone may change it: in
    // the free space right of the switch, up to the licence.
    avisoDeConfiguracao = rotuloDaJanela(this, QString(), 296, 2);
    avisoDeConfiguracao->setObjectName(QStringLiteral("avisoDeConfiguracao"));
    avisoDeConfiguracao->setFixedWidth(432 - 296 - 4);
    // Keeps the label from guessing that a file name is rich text and interpreting it.
    avisoDeConfiguracao->setTextFormat(Qt::PlainText);
    QPalette vermelho = avisoDeConfiguracao->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    avisoDeConfiguracao->setPalette(vermelho);
    // Stays hidden until mostrarAvisos gets at least one file.
    avisoDeConfiguracao->hide();
    Label7 = rotuloDaJanela(this, QStringLiteral("LICENCIADO PARA:"), 432, 0, Rotulo::Titulo);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label8 = rotuloDaJanela(this, QString(), 432, 12, Rotulo::Aviso);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label9 = rotuloDaJanela(this, QString(), 432, 25, Rotulo::Aviso);
    Label9->setObjectName(QStringLiteral("Label9"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // clicked comes from the operator's action, not from setChecked, so ticking the box in code
    // would not emit temporizadorClicado.
    connect(CheckBox2, &QCheckBox::clicked, this, &Cabecalho::temporizadorClicado);
    connect(Timer1, &QTimer::timeout, this, &Cabecalho::segundo);
}

QString Cabecalho::periodoLetivo() const
{
    return SpinEdit1->text();
}

void Cabecalho::setPeriodoLetivo(int ano)
{
    SpinEdit1->setValue(ano);
}

void Cabecalho::setLivre(bool livre)
{
    SpinEdit1->setEnabled(livre);
}

bool Cabecalho::temporizadorLigado() const
{
    return CheckBox2->isChecked();
}

void Cabecalho::ligarTemporizador(bool ligado)
{
    // Starting a timer that already runs restarts its current second.
    if (ligado)
        Timer1->start();
    else
        Timer1->stop();
}

QString Cabecalho::contagem() const
{
    return Label15->text();
}

void Cabecalho::setContagem(const QString& contagem)
{
    Label15->setText(contagem);
}

void Cabecalho::mostrarUltimaExecucao(const QString& resumo, const QString& inteira)
{
    // The header has room for the short form; the tooltip says it all.
    ultimaExecucao->setText(ultimaExecucao->fontMetrics().elidedText(resumo, Qt::ElideRight, ultimaExecucao->width()));
    // The tooltip gets the whole text, since the label may show it cut with an ellipsis.
    ultimaExecucao->setToolTip(dicaDoTexto(inteira));
}

void Cabecalho::mostrarAvisos(const QStringList& arquivos, const QStringList& avisos)
{
    avisoDeConfiguracao->setVisible(!arquivos.isEmpty());
    // Paths hold no "<": the tooltip is plain text.
    avisoDeConfiguracao->setToolTip(avisos.join(QStringLiteral("\n\n")));
    // Cut to the label's fixed width, so a long list of files ends in an ellipsis instead of
    // reaching under the licence.
    avisoDeConfiguracao->setText(
        avisoDeConfiguracao->fontMetrics().elidedText(QStringLiteral("AVISO: ") + arquivos.join(QStringLiteral(", ")),
                                                      Qt::ElideRight, avisoDeConfiguracao->width()));
}

void Cabecalho::mostrarNomeDaEscola(const QString& fantasia)
{
    Label8->setText(fantasia);
}

void Cabecalho::mostrarCnpjDaEscola(const QString& cnpj)
{
    Label9->setText(cnpj);
}

} // namespace app
