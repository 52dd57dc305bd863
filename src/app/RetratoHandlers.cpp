// The picture of one student, from the student list of the "COMUNICADOS"
// tab: the office's answer to "I installed the app and see nothing".

#include "app/DialogoDoAluno.h"
#include "app/UCadAparelho.h"
#include "jobs/Falhas.h"
#include "program/RetratoDoAluno.h"

void TfrmCadAparelho::mostrarRetratoDoAluno(const QString& codcli)
{
    // On the window's sessions, which a running job is using.
    const Job job(*this);
    // Asked in full before anything is shown: a question that fails (the
    // line dropped) shows its error and no part of the picture.
    program::RetratoDoAluno retrato;
    try {
        retrato = program::retratoDoAluno(ConexaoLocal, ConexaoRemota, codcli, periodoLetivo());
    } catch (...) {
        jobs::raiseWithNote(std::current_exception(),
                            QStringLiteral("O retrato do aluno %1 não foi feito; tente de novo.").arg(codcli));
    }
    auto* dialogo = new app::DialogoDoAluno(retrato, this);
    dialogo->show();
}
