#pragma once

#include "app/Contexto.h"
#include "app/LookupComboBox.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "jobs/Falhas.h"
#include "jobs/Historico.h"
#include "jobs/Trava.h"
#include "program/Ciclo.h"
#include "program/Environment.h"
#include "program/Settings.h"

#include <QTime>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QTabWidget;

namespace program {
class WatchedDialogs;
} // namespace program

namespace app {
class AbaCadastros;
class AbaComunicados;
class AbaLeituras;
class AbaNotas;
class Bandeja;
class BarraDeStatus;
class Cabecalho;
} // namespace app

// Peraluz's one window: the header, the four tabs, the status bar and the
// tray icon, composed. It owns both connections, the school's lock and the
// record of the run that holds it, and lets one long job run at a time; its
// handlers carry the names the school's staff know from the screens.
class TfrmCadAparelho : public QWidget, private app::Contexto {
    Q_OBJECT
public:
    using Environment = program::Environment;

    explicit TfrmCadAparelho(Environment environment, QWidget* parent = nullptr);
    ~TfrmCadAparelho() override;

    // True when start-up could not reach the local database: the program ends.
    bool terminated() const { return terminated_; }
    // The application's title: the executable's name up to its first dot,
    // every letter after the first in lower case.
    QString applicationTitle() const;
    static QString applicationTitle(const QString& exePath);

    // Start-up and shut-down.
    void FormCreate();
    void FormClose();

    db::Connection& conexaoLocal() override { return ConexaoLocal; }
    db::Connection& conexaoRemota() override { return ConexaoRemota; }

    // The long jobs (every device's IMEIs, the announcements, the grades, the
    // unattended run) share the window's parts, and let the window handle
    // events while they run: only one may run at a time.
    bool jobRunning() const { return jobRunning_; }
    // True while a handler waits for the answer to a question.
    bool questionOpen() const;

    // Runs a handler as the event loop would: an error it does not catch is
    // shown in an error box, a silent abort ends it without a word.
    void guarded(const std::function<void()>& handler) override;
    // Shows what a handler raised, as guarded() does; a warning the
    // operator could act on is shown as an error when nobody is watching.
    void report(const std::exception_ptr& raised, bool warningsAsErrors = false);
    // The error box's text: a full stop is added when the text's last
    // character comes after the full stop in character order.
    static QString errorText(const QString& message);
    // Lets the window handle pending events during a long job. Ends the job
    // quietly when the window was closed meanwhile.
    void ProcessMessages();

    // Every device's IMEI into its students.
    void AplicarTelefones();
    // Uploads every pending announcement, then brings back the read dates.
    void EnviarMensagens();
    // Publishes the school year's grades.
    void EnviarNotas();
    // Who read the announcements: reads the "LEITURAS" tab's lists again
    // from the local database. Keeps what they showed when it cannot.
    void AtualizarLeituras();
    // The device search of the "CADASTROS" tab.
    void Button1Click();
    // The student list of the "COMUNICADOS" tab, rebuilt.
    void Edit2Change();

    // The unattended cycle: the countdown's second, and at zero the three
    // jobs in their order, with the cycle's pause after each.
    void Timer1Timer();
    void runCycle();
    static QString GerarTimer(const QTime& time);

    // Tray.
    void ApplicationEvents1Minimize();
    void TrayIcon1Click();
    void TrayIcon1DblClick();

    // How many rows the last publication's cloud refused (listed in Memo2).
    int notasRecusadas() const { return notasRecusadas_; }
    // How many rows the last publication extracted.
    std::size_t notasExtraidas() const { return notasExtraidas_; }
    // The rows the last upload found pending.
    std::size_t comunicadosPendentes() const { return comunicadosPendentes_; }
    // Why the last upload brought back no read dates, or not all of them.
    const QString& falhaDasLeituras() const { return falhaDasLeituras_; }
    // The file that records the announcements on their way to the cloud.
    QString arquivoAntigoEmVoo() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A Job marks a long job as running for as long as it lives; creating
    // one while another runs tells the operator and ends the handler.
    class Job {
    public:
        explicit Job(TfrmCadAparelho& window);
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        TfrmCadAparelho& window_;
    };

    // The jobs that write (IMEIs, announcements, grades) hold the school's
    // lock, so that no other run of the school, on this machine or another,
    // writes the same rows meanwhile. A VezDaJanela takes it unless the
    // window holds it already (the hourly run holds it across its three
    // jobs), and lets go when the one that took it ends. Raises
    // jobs::VezOcupada while another run holds it.
    class VezDaJanela {
    public:
        VezDaJanela(TfrmCadAparelho& window, const QString& tarefa);
        ~VezDaJanela();
        VezDaJanela(const VezDaJanela&) = delete;
        VezDaJanela& operator=(const VezDaJanela&) = delete;
        jobs::Vez& daEscola() { return *window_.trava_; }

    private:
        TfrmCadAparelho& window_;
        bool tomou_ = false;
        int excecoes_ = std::uncaught_exceptions();
    };

    // What the window does around the jobs of program::Ciclo: the gauges
    // they move, the counts they leave, the cycle's pause after each.
    class JobsNaJanela;
    // The jobs' sequence on the window's connections, lock and record.
    program::Ciclo ciclo(VezDaJanela& vez, JobsNaJanela& jobs);

    // What the parts are given.
    program::Dialogs& dialogos() override;
    QString periodoLetivo() const override;
    bool podeLer() override;

    void createParts();
    void connectParts();

    // For actions that would disturb a running job (a search replacing the
    // list it walks, say): refused the same way while one runs.
    void refuseWhileBusy();
    // Ends the run that holds the school's lock: its record, then the lock.
    // A run that failed is ended by report(), which knows why.
    void terminarExecucao(bool falhou, const QString& motivo = {});
    // The school's last run, in the header and on the tray icon.
    void mostrarUltimaExecucao(const jobs::ExecucaoRegistrada& execucao);
    void lerUltimaExecucao();
    jobs::Execucao* execucao() { return execucao_.get(); }

    // The handlers of the controls.
    void CheckBox2Click();
    void btnAplicarTelefonesClick();
    void APLICARESSEIMEINOCADASTRODEALUNOS1Click();
    void DBGrid1CtrlDelete();
    void aplicarAparelhoAtual(bool processEvents);
    void DBLookupComboBox1CloseUp();
    void btnEnviarMensagensClick();
    void btnEnviarNotasClick();
    // The picture of one student, in a dialog of its own.
    void mostrarRetratoDoAluno(const QString& codcli);

    Environment environment_;
    // What environment_.dialogs shows through, since the window took it over.
    std::unique_ptr<program::WatchedDialogs> questions_;
    db::Connection ConexaoLocal{QStringLiteral("ConexaoLocal")};
    db::Connection ConexaoRemota{QStringLiteral("ConexaoRemota")};
    db::Query qryEmpresa{QStringLiteral("qryEmpresa"), ConexaoLocal};

    app::Cabecalho* cabecalho_ = nullptr;
    app::BarraDeStatus* barraDeStatus_ = nullptr;
    QTabWidget* PageControl1 = nullptr; // the four tabs
    app::AbaCadastros* cadastros_ = nullptr;
    app::AbaComunicados* comunicados_ = nullptr;
    app::AbaNotas* notas_ = nullptr;
    app::AbaLeituras* leituras_ = nullptr;
    app::Bandeja* bandeja_ = nullptr;

    bool terminated_ = false;
    bool closed_ = false;
    bool jobRunning_ = false;
    std::unique_ptr<jobs::TravaDaEscola> trava_;
    std::unique_ptr<jobs::Execucao> execucao_;
    // A run that failed keeps the lock until report() has written why.
    bool execucaoPendente_ = false;
    // The last failure shown has been told beside the clock.
    bool falhaAvisada_ = false;
    int notasRecusadas_ = 0;
    std::size_t notasExtraidas_ = 0;
    std::size_t comunicadosPendentes_ = 0;
    QString falhaDasLeituras_;
};
