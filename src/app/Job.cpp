// One long job at a time, in this window and in the school.

#include "app/Bandeja.h"
#include "app/Cabecalho.h"
#include "app/UCadAparelho.h"
#include "db/Error.h"
#include "program/Dialogs.h"

#include <utility>

namespace {

const QString busy = QStringLiteral("Aguarde: outra tarefa ainda está em andamento.");

} // namespace

TfrmCadAparelho::Job::Job(TfrmCadAparelho& window)
    : window_(window)
{
    window_.refuseWhileBusy();
    window_.jobRunning_ = true;
}

TfrmCadAparelho::Job::~Job()
{
    window_.jobRunning_ = false;
}

void TfrmCadAparelho::refuseWhileBusy()
{
    if (jobRunning_) {
        environment_.dialogs->warn(busy);
        throw SilentAbort{};
    }
}

TfrmCadAparelho::VezDaJanela::VezDaJanela(TfrmCadAparelho& window, const QString& tarefa)
    : window_(window)
{
    // A failed run whose error never reached report() (none does so today)
    // ends here, before another takes the lock.
    if (window_.execucaoPendente_)
        window_.terminarExecucao(true);
    if (window_.trava_)
        return;
    // No wait: the operator is told at once, and the hourly run tries again
    // an hour later.
    try {
        window_.trava_ = std::make_unique<jobs::TravaDaEscola>(window_.ConexaoLocal.settings(), tarefa,
                                                               std::chrono::seconds(0));
    } catch (const db::Error&) {
        // The school's server may have gone away: the window's own session
        // finds out now, so that its next use connects afresh instead of
        // failing once more after the server is back.
        try {
            window_.ConexaoLocal.query(QStringLiteral("SELECT 1"));
        } catch (const db::Error&) {
        }
        throw;
    }
    tomou_ = true;
    window_.execucao_ = std::make_unique<jobs::Execucao>(*window_.trava_, tarefa);
}

TfrmCadAparelho::VezDaJanela::~VezDaJanela()
{
    if (!tomou_)
        return;
    if (std::uncaught_exceptions() > excecoes_)
        window_.execucaoPendente_ = true;
    else
        window_.terminarExecucao(false);
}

void TfrmCadAparelho::terminarExecucao(bool falhou, const QString& motivo)
{
    if (execucao_) {
        if (!falhou)
            execucao_->concluida();
        else if (motivo.isEmpty())
            execucao_->interrompida();
        else
            execucao_->falhou(motivo.section(QLatin1Char('\n'), 0, 0));
        mostrarUltimaExecucao(execucao_->linhaNoHistorico());
    }
    execucaoPendente_ = false;
    execucao_.reset();
    trava_.reset();
}

void TfrmCadAparelho::mostrarUltimaExecucao(const jobs::ExecucaoRegistrada& execucao)
{
    // The header has room for the short form; the tooltips say it all.
    const QString inteira = QStringLiteral("Última execução: ") + execucao.descricao();
    cabecalho_->mostrarUltimaExecucao(QStringLiteral("Última: ") + execucao.resumo(), inteira);
    if (bandeja_)
        bandeja_->setDica(applicationTitle() + QLatin1Char('\n') + inteira);
    // A run still going tells nothing yet. The first failure after a run
    // that ended well is told beside the clock; the line stays red until
    // one ends well.
    if (execucao.emAndamento)
        return;
    const bool falhou = !execucao.terminouBem();
    cabecalho_->marcarFalha(falhou);
    if (!falhou) {
        falhaAvisada_ = false;
    } else if (!std::exchange(falhaAvisada_, true) && bandeja_ && environment_.trayAvailable) {
        bandeja_->avisarFalha(QStringLiteral("Uma execução do Peraluz falhou: ") + execucao.descricao()
                              + (execucao.motivo.isEmpty() ? QString() : QStringLiteral(": ") + execucao.motivo));
    }
}

void TfrmCadAparelho::lerUltimaExecucao()
{
    // Another machine's runs, or the hourly run without a window, may have
    // come since: read where every run writes.
    try {
        const std::vector<jobs::ExecucaoRegistrada> ultima = jobs::ultimasExecucoes(ConexaoLocal, 1);
        if (!ultima.empty())
            mostrarUltimaExecucao(ultima.front());
    } catch (const db::Error&) {
        // No record yet, or no right to read it: the header stays as it is.
    }
}
