// The "LEITURAS" tab's job: a reminder queued for the guardians who have not
// read the chosen announcement, then uploaded as ENVIAR MENSAGEM does.

#include "announcements/Comunicados.h"
#include "announcements/Lembrete.h"
#include "app/AbaComunicados.h"
#include "app/AbaLeituras.h"
#include "app/AndamentoDaJanela.h"
#include "app/JobsNaJanela.h"
#include "app/UCadAparelho.h"
#include "program/Dialogs.h"
#include "text/Normalizacao.h"

#include <QDate>

// Works as a chain of checks in which every early exit comes before lembrar() queues anything: no
// chosen row, a refused announcement, a blank text, a refused sending date, then the operator's
// "no". Only after those is the turn taken and the reminder stored.
void TfrmCadAparelho::btnLembrarClick()
{
    const Job job(*this);
    const std::optional<announcements::LinhaDoQuadro> original = leituras_->escolhida();
    if (!original)
        throw SilentAbort{};
    // Both refusal functions hand back the reason as text, and an empty string means the reminder
    // may go on.
    const QString recusa = announcements::recusaDoLembrete(*original, leituras_->diasAcompanhados());
    if (!recusa.isEmpty())
        throw OperatorWarning(recusa);
    // Trimming serves this test alone; lembrar() later gets the text as typed, outer spaces
    // included.
    if (leituras_->textoDoLembrete().trimmed().isEmpty()) {
        environment_.dialogs->warn(QStringLiteral("Não há mensagem a ser enviada"));
        throw SilentAbort{};
    }
    const announcements::ModoDeEnvio envio = leituras_->envioDoLembrete();
    const QDate dataProgramada = leituras_->dataDoLembrete();
    const QString recusaDoEnvio = announcements::recusaDoEnvio(envio, dataProgramada, QDate::currentDate());
    if (!recusaDoEnvio.isEmpty())
        throw OperatorWarning(recusaDoEnvio);
    if (!environment_.dialogs->ask(QStringLiteral("Enviar mensagem agora?")))
        return;
    // Before anything is queued: while another run holds the school, the
    // operator is told and nothing is stored.
    const VezDaJanela vez(*this, QStringLiteral("envio de comunicados"));

    qryEmpresa.open();
    const QString cnpj = text::SoNumeros(qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString());
    app::AndamentoDaJanela andamento([this] { ProcessMessages(); }, *comunicados_);
    const std::size_t enfileirados = announcements::lembrar(ConexaoLocal, andamento, *original, leituras_->filtro(),
                                                            leituras_->textoDoLembrete(), cnpj, envio, dataProgramada);
    // With nothing new in the queue, the upload and the refresh are both skipped.
    if (enfileirados == 0) {
        environment_.dialogs->inform(QStringLiteral("Todos os responsáveis já leram este comunicado, ou o terão"
                                                    " no próximo envio: nenhum lembrete foi posto na fila"));
        return;
    }
    // The grids are read again only after the upload, because the run is what writes the reading
    // dates into the school's rows. AtualizarLeituras() returns at once if the window has closed
    // meanwhile.
    EnviarMensagens();
    AtualizarLeituras();
}
