// One long job at a time.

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
