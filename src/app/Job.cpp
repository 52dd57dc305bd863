// One long job at a time, in this window and in the school.

#include "app/Dialogs.h"
#include "db/Error.h"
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
}

TfrmCadAparelho::Vez::~Vez()
{
    if (tomou_)
        window_.trava_.reset();
}
