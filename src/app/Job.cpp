// One long job at a time, in this window and in the school.

#include "app/Dialogs.h"
#include "app/UCadAparelho.h"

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

TfrmCadAparelho::Vez::Vez(TfrmCadAparelho& window, const QString& tarefa)
    : window_(window)
{
    if (window_.trava_)
        return;
    // The job's own session first: a school's server that went away is told
    // as such, and the session it dropped is replaced before the job runs.
    window_.ConexaoLocal.query(QStringLiteral("SELECT 1"));
    // No wait: the operator is told at once, and the hourly run tries again
    // an hour later.
    window_.trava_ = std::make_unique<jobs::TravaDaEscola>(window_.ConexaoLocal.settings(), tarefa, std::chrono::seconds(0));
    tomou_ = true;
}

TfrmCadAparelho::Vez::~Vez()
{
    if (tomou_)
        window_.trava_.reset();
}
