// The unattended cycle: an hour counted down on the header, then the three
// publishing jobs, then another hour.

#include "app/UCadAparelho.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

const QString umaHora = QStringLiteral("01:00:00");
const QString zero = QStringLiteral("00:00:00");
constexpr int pausa = 6000;

} // namespace

QString TfrmCadAparelho::GerarTimer(const QTime& time)
{
    // Two-digit hours, whatever the machine's own time format.
    return time.addSecs(-1).toString(QStringLiteral("hh:mm:ss"));
}

void TfrmCadAparelho::CheckBox2Click()
{
    Label15->setText(umaHora);
    const bool livre = !CheckBox2->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{SpinEdit1, Button1, Edit1, btnAplicarTelefones,
                                                            btnEnviarMensagens, btnEnviarNotas})
        control->setEnabled(livre);
    if (CheckBox2->isChecked())
        Timer1->start();
    else
        Timer1->stop();
}

void TfrmCadAparelho::Timer1Timer()
{
    if (Label15->text() != zero) {
        Label15->setText(GerarTimer(QTime::fromString(Label15->text(), QStringLiteral("hh:mm:ss"))));
        return;
    }
    // A run is due. Ticks that come while one runs, while a job started by
    // hand runs, while a failed run's error is on screen, or while a handler
    // waits for the answer to a question start nothing; the label stays at
    // zero, so the first free tick runs it.
    if (jobRunning() || questionOpen())
        return;
    const Job job(*this);
    try {
        const Vez vez(*this, QStringLiteral("execução de hora em hora da janela"));
        runCycle();
        Label15->setText(umaHora);
    } catch (const jobs::VezOcupada&) {
        // Another run of the school does this hour's work: this one waits
        // for the next hour, without a box on an unattended screen.
        Label15->setText(umaHora);
    } catch (...) {
        report(std::current_exception(), true);
    }
}

void TfrmCadAparelho::runCycle()
{
    AplicarTelefones();
    environment_.pause(pausa);
    EnviarMensagens();
    environment_.pause(pausa);
    EnviarNotas();
    environment_.pause(pausa);
}
