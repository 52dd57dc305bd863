// What happens when the window is created and when it closes.

#include "app/AbaCadastros.h"
#include "app/AbaComunicados.h"
#include "app/AbaNotas.h"
#include "app/Cabecalho.h"
#include "app/UCadAparelho.h"
#include "db/Error.h"
#include "program/Dialogs.h"
#include "program/Partida.h"
#include "text/RegionalFormats.h"

#include <QDate>
#include <QFileInfo>
#include <QTabWidget>

namespace {

// The executable's modification time as the file system keeps it on the
// school's machines: local time, to the even second.
QDateTime buildStamp(const QString& exePath)
{
    QDateTime stamp = QFileInfo(exePath).lastModified();
    const QTime time = stamp.time();
    // Rounds down to the even second and drops the milliseconds: 10:15:47 becomes 10:15:46, and
    // 10:15:46 stays as it is.
    stamp.setTime(QTime(time.hour(), time.minute(), time.second() - time.second() % 2));
    return stamp;
}

} // namespace

void TfrmCadAparelho::FormCreate()
{
    guarded([this] {
        const text::RegionalFormats& formats = text::RegionalFormats::current();
        const QDateTime stamp = buildStamp(environment_.exePath);
        setWindowTitle(QStringLiteral("PERALUZ | ATUALIZADO EM ") + formats.formatDate(stamp.date())
                       + QStringLiteral(" - ") + formats.formatTime(stamp.time()));

        ConexaoLocal.disconnect();
        notas_->limparRotulos();

        program::OpcoesDaPartida opcoes;
        opcoes.preparada = [this] {
            cabecalho_->setPeriodoLetivo(QDate::currentDate().toString(QStringLiteral("yyyy")).toInt());
            comunicados_->limparMensagem();
            lerUltimaExecucao();
        };
        const program::Partida partida = program::iniciar(ConexaoLocal, environment_, *environment_.dialogs, opcoes);
        if (!partida.conectada) {
            terminated_ = true;
            return;
        }
        cabecalho_->mostrarNomeDaEscola(partida.fantasia);
        cabecalho_->mostrarCnpjDaEscola(partida.cnpj);
        cabecalho_->mostrarAvisos(partida.arquivosAvisados, partida.avisos);

        PageControl1->setCurrentWidget(cadastros_);

        comunicados_->prepararTurmas(cabecalho_->periodoLetivo());
        try {
            comunicados_->abrirTurmas();
            Edit2Change();
        } catch (const std::exception&) {
            environment_.dialogs->warn(QStringLiteral("Ocorreu algum problema com a tabela de turmas"));
        }
    });
}

void TfrmCadAparelho::FormClose()
{
    ConexaoRemota.disconnect();
    ConexaoLocal.disconnect();
}
