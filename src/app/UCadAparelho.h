#pragma once

#include "db/Connection.h"
#include "db/Query.h"
#include "jobs/Falhas.h"
#include "jobs/Historico.h"
#include "jobs/Trava.h"
#include "program/Environment.h"
#include "program/Settings.h"

#include <QComboBox>
#include <QTime>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTimer;

class TGauge;

namespace program {
class WatchedDialogs;
} // namespace program

namespace app {
class QueryTableModel;
class ModeloDoQuadro;
class ModeloDasLeituras;
} // namespace app

// The class selector: a drop-down list that tells when it closes, after the
// picked entry has been made current.
class TLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void closedUp();
};

// Peraluz's one window. It owns both connections, every query, the timer and
// the tray icon; its handlers carry the names the school's staff know from
// the screens.
class TfrmCadAparelho : public QWidget {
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

    // Student selection.
    void Edit2Change();
    void DBLookupComboBox1CloseUp();
    void qryAlunosAfterOpen();

    // Tray.
    void ApplicationEvents1Minimize();
    void TrayIcon1Click();
    void TrayIcon1DblClick();

    // Device registry.
    void Button1Click();
    void APLICARESSEIMEINOCADASTRODEALUNOS1Click();
    void btnAplicarTelefonesClick();
    void AplicarTelefones();
    void DBGrid1CtrlDelete();

    // The long jobs (every device's IMEIs, the announcements, the grades, the
    // unattended run) share the window's queries, labels and gauges, and let
    // the window handle events while they run: only one may run at a time.
    // A Job marks one as running for as long as it lives; creating one while
    // another runs tells the operator and ends the handler.
    class Job {
    public:
        explicit Job(TfrmCadAparelho& window);
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        TfrmCadAparelho& window_;
    };
    bool jobRunning() const { return jobRunning_; }

    // The jobs that write (IMEIs, announcements, grades) hold the school's
    // lock, so that no other run of the school, on this machine or another,
    // writes the same rows meanwhile. A Vez takes it unless the window holds
    // it already (the hourly run holds it across its three jobs), and lets
    // go when the one that took it ends. Raises jobs::VezOcupada while
    // another run holds it.
    class Vez {
    public:
        Vez(TfrmCadAparelho& window, const QString& tarefa);
        ~Vez();
        Vez(const Vez&) = delete;
        Vez& operator=(const Vez&) = delete;
        jobs::Vez& daEscola() { return *window_.trava_; }

    private:
        TfrmCadAparelho& window_;
        bool tomou_ = false;
        int excecoes_ = std::uncaught_exceptions();
    };
    // Ends the run that holds the school's lock: its record, then the lock.
    // A run that failed is ended by report(), which knows why.
    void terminarExecucao(bool falhou, const QString& motivo = {});
    // The school's last run, in the header and on the tray icon.
    void mostrarUltimaExecucao(const jobs::ExecucaoRegistrada& execucao);
    void lerUltimaExecucao();
    jobs::Execucao* execucao() { return execucao_.get(); }
    // True while a handler waits for the answer to a question.
    bool questionOpen() const;
    // For actions that would disturb a running job (a search replacing the
    // list it walks, say): refused the same way while one runs.
    void refuseWhileBusy();

    // Announcements.
    void ComboBox1Change();
    void Button4Click();
    void btnEnviarMensagensClick();
    void EnviarMensagens();
    // The file that records the announcements on their way to the cloud.
    QString registroEmVoo() const;
    // The rows the last upload found pending.
    std::size_t comunicadosPendentes() const { return comunicadosPendentes_; }
    // Why the last upload brought back no read dates, or not all of them.
    const QString& falhaDasLeituras() const { return falhaDasLeituras_; }

    // Grade publication.
    void btnEnviarNotasClick();
    void EnviarNotas();
    // How many rows the last publication's cloud refused (listed in Memo2).
    int notasRecusadas() const { return notasRecusadas_; }
    // How many rows the last publication extracted.
    std::size_t notasExtraidas() const { return notasExtraidas_; }

    // Who read the announcements: reads the "LEITURAS" tab's lists again
    // from the local database. Keeps what they showed when it cannot.
    void AtualizarLeituras();

    // The unattended cycle.
    void CheckBox2Click();
    void Timer1Timer();
    static QString GerarTimer(const QTime& time);
    // The three jobs in their order, with the cycle's pause after each.
    void runCycle();

    // Lets the window handle pending events during a long job. Ends the job
    // quietly when the window was closed meanwhile.
    void ProcessMessages();

    // Runs a handler as the event loop would: an error it does not catch is
    // shown in an error box, a silent abort ends it without a word.
    void guarded(const std::function<void()>& handler);
    // Shows what a handler raised, as guarded() does; a warning the
    // operator could act on is shown as an error when nobody is watching.
    void report(const std::exception_ptr& raised, bool warningsAsErrors = false);
    // The error box's text: a full stop is added when the text's last
    // character comes after the full stop in character order.
    static QString errorText(const QString& message);

    // The school's database and the cloud's.
    db::Connection& conexaoLocal() { return ConexaoLocal; }
    db::Connection& conexaoRemota() { return ConexaoRemota; }

    // Connections and queries.
    db::Connection ConexaoLocal{QStringLiteral("ConexaoLocal")};
    db::Connection ConexaoRemota{QStringLiteral("ConexaoRemota")};
    db::Query qryLista{QStringLiteral("qryLista"), ConexaoRemota};
    db::Query qryAlunos{QStringLiteral("qryAlunos"), ConexaoLocal};
    db::Query qryTurmas{QStringLiteral("qryTurmas"), ConexaoLocal};
    db::Query tblComunicado{QStringLiteral("tblComunicado"), ConexaoLocal};
    db::Query qryEmpresa{QStringLiteral("qryEmpresa"), ConexaoLocal};
    db::Query qryEu{QStringLiteral("qryEu"), ConexaoLocal};

    // Header.
    QWidget* Panel1 = nullptr; // the header
    QLabel* Label2 = nullptr; // "PERÍODO LETIVO"
    QSpinBox* SpinEdit1 = nullptr; // the school year every job works on
    QCheckBox* CheckBox2 = nullptr; // "USAR TEMPORIZADOR": the hourly run
    QLabel* Label15 = nullptr; // the countdown to the next hourly run
    QLabel* LabelUltimaExecucao = nullptr; // "Última execução: ...", of any machine
    QLabel* Label7 = nullptr; // "LICENCIADO PARA:"
    QLabel* Label8 = nullptr; // the school's name
    QLabel* Label9 = nullptr; // the school's CNPJ
    // Status bar.
    QWidget* Panel2 = nullptr; // the status bar
    TGauge* Gauge1 = nullptr; // the IMEIs' and the grades' progress
    // Tabs.
    QTabWidget* PageControl1 = nullptr; // the four tabs
    QWidget* TabSheet1 = nullptr; // "CADASTROS"
    QWidget* TabSheet2 = nullptr; // "COMUNICADOS"
    QWidget* TabSheet3 = nullptr; // "ENVIAR NOTAS"
    QWidget* TabSheet4 = nullptr; // "LEITURAS"
    // "CADASTROS".
    QWidget* Panel3 = nullptr; // the search bar
    QPushButton* Button1 = nullptr; // "PESQUISAR"
    QLabel* Label1 = nullptr; // what to type in Edit1
    QLineEdit* Edit1 = nullptr; // the guardian's name or phone to search for
    QPushButton* btnAplicarTelefones = nullptr; // every device's IMEI into the students
    QTableView* DBGrid1 = nullptr; // the device list (qryLista)
    QMenu* spin = nullptr; // the device list's context menu
    QAction* APLICARESSEIMEINOCADASTRODEALUNOS1 = nullptr; // the current device's IMEI into its students
    // "COMUNICADOS".
    QWidget* Panel4 = nullptr; // the announcement and its students
    QLabel* Label3 = nullptr; // "TURMAS"
    TLookupComboBox* DBLookupComboBox1 = nullptr; // the class whose students are listed
    QLabel* Label4 = nullptr; // "DIGITE O NOME DO ALUNO"
    QLineEdit* Edit2 = nullptr; // part of the students' names to list
    QLabel* Label6 = nullptr; // "QUANTIDADE: ", the students listed
    QLabel* Label11 = nullptr; // "OPÇÕES DE ENVIO"
    QComboBox* ComboBox1 = nullptr; // sent at once or on a date
    QLabel* Label10 = nullptr; // "DT.ENVIO"
    QDateEdit* DateTimePicker1 = nullptr; // the date a scheduled announcement goes
    QPushButton* btnEnviarMensagens = nullptr; // "ENVIAR MENSAGEM"
    TGauge* Gauge2 = nullptr; // the announcements' progress
    QWidget* Panel5 = nullptr; // the announcement's text
    QLabel* Label5 = nullptr; // "MENSAGEM"
    QPlainTextEdit* Memo1 = nullptr; // the announcement as typed
    QPushButton* Button4 = nullptr; // "LIMPAR MENSAGEM"
    QTableView* DBGrid2 = nullptr; // the students listed (qryAlunos)
    // "ENVIAR NOTAS".
    QPushButton* btnEnviarNotas = nullptr; // "ENVIAR NOTAS PARA A NUVEM"
    QCheckBox* CheckBox1 = nullptr; // ends the program after a publication
    QLabel* Label12 = nullptr; // the student of the last grade sent
    QLabel* Label13 = nullptr; // the subject of the last grade sent
    QLabel* Label14 = nullptr; // the class of the last grade sent
    QLabel* Label16 = nullptr; // "ERROS"
    QPlainTextEdit* Memo2 = nullptr; // the INSERT of each grade the cloud refused
    // "LEITURAS".
    QLabel* Label17 = nullptr; // "COMUNICADOS DOS ÚLTIMOS 30 DIAS"
    QLabel* Label18 = nullptr; // why the lists could not be read, when they could not
    QTableView* DBGrid3 = nullptr; // the announcements, newest first (DataSource4)
    QLabel* Label19 = nullptr; // over the chosen announcement's students
    QTableView* DBGrid4 = nullptr; // its students, unread first (DataSource5)
    // Without a place on screen.
    QTimer* Timer1 = nullptr; // the countdown's second
    QSystemTrayIcon* TrayIcon1 = nullptr; // the notification area icon, while minimised
    app::QueryTableModel* DataSource1 = nullptr; // qryLista for DBGrid1
    app::QueryTableModel* DataSource2 = nullptr; // qryAlunos for DBGrid2
    app::QueryTableModel* DataSource3 = nullptr; // qryTurmas for DBLookupComboBox1
    app::ModeloDoQuadro* DataSource4 = nullptr; // the announcements for DBGrid3
    app::ModeloDasLeituras* DataSource5 = nullptr; // the chosen one's students for DBGrid4

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeStatements();
    void createHeader();
    void createStatusBar();
    void createTabs();
    void createCadastrosTab();
    void createComunicadosTab();
    void createNotasTab();
    void createLeiturasTab();
    // Fills DBGrid4 with the students of DBGrid3's current announcement.
    void mostrarLeituras();
    void createTray();
    void bindGrid(QTableView* grid, app::QueryTableModel* model);
    void selectClass(qint64 key);
    void aplicarAparelhoAtual(bool processEvents);
    // The device of the list's current row, by its key, before a question;
    // none while the list is closed or empty.
    std::optional<QString> aparelhoEscolhido();
    // After the answer: makes that device current again, wherever the list
    // has it now. When it has gone, tells the operator and ends the handler.
    void voltarAoAparelho(const std::optional<QString>& codigo);

    Environment environment_;
    // What environment_.dialogs shows through, since the window took it over.
    std::unique_ptr<program::WatchedDialogs> questions_;
    bool terminated_ = false;
    bool closed_ = false;
    bool jobRunning_ = false;
    std::unique_ptr<jobs::TravaDaEscola> trava_;
    std::unique_ptr<jobs::Execucao> execucao_;
    // A run that failed keeps the lock until report() has written why.
    bool execucaoPendente_ = false;
    int notasRecusadas_ = 0;
    std::size_t notasExtraidas_ = 0;
    std::size_t comunicadosPendentes_ = 0;
    QString falhaDasLeituras_;
};
