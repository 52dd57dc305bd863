// The unattended cycle: an hour counted down on the header, then the three
// publishing jobs, then another hour.

#include "app/AbaCadastros.h"
#include "app/AbaComunicados.h"
#include "app/AbaNotas.h"
#include "app/Cabecalho.h"
#include "app/JobsNaJanela.h"
#include "app/UCadAparelho.h"

namespace {

const QString umaHora = QStringLiteral("01:00:00");
const QString zero = QStringLiteral("00:00:00");

} // namespace

QString TfrmCadAparelho::GerarTimer(const QTime& time)
{
    // Two-digit hours, whatever the machine's own time format.
    return time.addSecs(-1).toString(QStringLiteral("hh:mm:ss"));
}

void TfrmCadAparelho::CheckBox2Click()
{
    cabecalho_->setContagem(umaHora);
    const bool livre = !cabecalho_->temporizadorLigado();
    cabecalho_->setLivre(livre);
    cadastros_->setLivre(livre);
    comunicados_->setLivre(livre);
    notas_->setLivre(livre);
    cabecalho_->ligarTemporizador(cabecalho_->temporizadorLigado());
}

void TfrmCadAparelho::Timer1Timer()
{
    if (cabecalho_->contagem() != zero) {
        cabecalho_->setContagem(GerarTimer(QTime::fromString(cabecalho_->contagem(), QStringLiteral("hh:mm:ss"))));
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
        const VezDaJanela vez(*this, QStringLiteral("execução de hora em hora da janela"));
        runCycle();
        cabecalho_->setContagem(umaHora);
    } catch (const jobs::VezOcupada&) {
        // Another run of the school does this hour's work: this one waits
        // for the next hour, without a box on an unattended screen.
        cabecalho_->setContagem(umaHora);
    } catch (...) {
        report(std::current_exception(), true);
    }
}

program::Ciclo TfrmCadAparelho::ciclo(VezDaJanela& vez, JobsNaJanela& jobs)
{
    return program::Ciclo(ConexaoLocal, ConexaoRemota, periodoLetivo(), arquivoAntigoEmVoo(), vez.daEscola(),
                          *execucao(), jobs, environment_.settings.diasDeLeitura);
}

void TfrmCadAparelho::runCycle()
{
    VezDaJanela vez(*this, QStringLiteral("execução de hora em hora da janela"));
    JobsNaJanela jobs(*this);
    jobs.pausar = true;
    ciclo(vez, jobs).executar();
}
