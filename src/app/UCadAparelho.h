#pragma once

#include "app/Environment.h"
#include "app/Settings.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "jobs/Falhas.h"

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

namespace app {
class Dialogs;
class WatchedDialogs;
class QueryTableModel;
}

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
    using Environment = app::Environment;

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

    // Grade publication.
    void btnEnviarNotasClick();
    void EnviarNotas();
    // How many rows the last publication's cloud refused (listed in Memo2).
    int notasRecusadas() const { return notasRecusadas_; }
    // How many rows the last publication extracted.
    std::size_t notasExtraidas() const { return notasExtraidas_; }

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
    QWidget* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    // Status bar.
    QWidget* Panel2 = nullptr;
    TGauge* Gauge1 = nullptr;
    // Tabs.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    // "CADASTROS".
    QWidget* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* btnAplicarTelefones = nullptr;
    QTableView* DBGrid1 = nullptr;
    QMenu* spin = nullptr;
    QAction* APLICARESSEIMEINOCADASTRODEALUNOS1 = nullptr;
    // "COMUNICADOS".
    QWidget* Panel4 = nullptr;
    QLabel* Label3 = nullptr;
    TLookupComboBox* DBLookupComboBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label11 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label10 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QPushButton* btnEnviarMensagens = nullptr;
    TGauge* Gauge2 = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button4 = nullptr;
    QTableView* DBGrid2 = nullptr;
    // "ENVIAR NOTAS".
    QPushButton* btnEnviarNotas = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label16 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    // Without a place on screen.
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    app::QueryTableModel* DataSource1 = nullptr;
    app::QueryTableModel* DataSource2 = nullptr;
    app::QueryTableModel* DataSource3 = nullptr;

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
    std::unique_ptr<app::WatchedDialogs> questions_;
    bool terminated_ = false;
    bool closed_ = false;
    bool jobRunning_ = false;
    int notasRecusadas_ = 0;
    std::size_t notasExtraidas_ = 0;
    std::size_t comunicadosPendentes_ = 0;
};
