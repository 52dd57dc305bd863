#include "app/UCadAparelho.h"

#include "app/AbaCadastros.h"
#include "app/AbaComunicados.h"
#include "app/AbaLeituras.h"
#include "app/AbaNotas.h"
#include "app/Bandeja.h"
#include "app/BarraDeStatus.h"
#include "app/Cabecalho.h"
#include "app/PecasDaJanela.h"
#include "program/Dialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <utility>

TfrmCadAparelho::TfrmCadAparelho(Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , environment_(std::move(environment))
{
    Q_ASSERT(environment_.dialogs);
    questions_ = std::make_unique<program::WatchedDialogs>(*environment_.dialogs);
    environment_.dialogs = questions_.get();
    setWindowTitle(QStringLiteral("PERALUZ"));
    // Tahoma where the school's machines have it; elsewhere a face of about
    // its width, so that every text fits where it is placed.
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(680, 490);

    const QString school = QStringLiteral("select * from cadempresa");
    qryEmpresa.setSql({school});
    createParts();
    if (!environment_.pause)
        environment_.pause = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };

    program::configureConnections(ConexaoLocal, ConexaoRemota, environment_);
    connectParts();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

void TfrmCadAparelho::createParts()
{
    cabecalho_ = new app::Cabecalho(this);
    barraDeStatus_ = new app::BarraDeStatus(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QStyle* pagesStyle = app::estiloDasAbas();
    pagesStyle->setParent(PageControl1);
    PageControl1->setStyle(pagesStyle);
    PageControl1->setGeometry(0, 41, 680, 428);
    // Smoothed edges, as the pages' texts were drawn.
    QFont font = PageControl1->font();
    font.setStyleStrategy(QFont::PreferAntialias);
    PageControl1->setFont(font);
    cadastros_ = new app::AbaCadastros(*this, PageControl1);
    comunicados_ = new app::AbaComunicados(*this, PageControl1);
    notas_ = new app::AbaNotas(PageControl1);
    PageControl1->addTab(cadastros_, QStringLiteral("CADASTROS"));
    PageControl1->addTab(comunicados_, QStringLiteral("COMUNICADOS"));
    PageControl1->addTab(notas_, QStringLiteral("ENVIAR NOTAS"));
    PageControl1->setCurrentWidget(notas_);
    leituras_ = new app::AbaLeituras(*this, PageControl1);
    leituras_->acompanharLeituras(environment_.settings.diasDeLeitura);
    PageControl1->addTab(leituras_, QStringLiteral("LEITURAS"));

    bandeja_ = new app::Bandeja(applicationTitle(), this);
    setWindowIcon(bandeja_->icone());

    // The school's last run, read again now and then: the hourly task
    // without a window, or another machine, may have failed since.
    auto* releitura = new QTimer(this);
    releitura->setObjectName(QStringLiteral("releituraDaUltimaExecucao"));
    releitura->setInterval(5 * 60 * 1000);
    releitura->start();
    connect(releitura, &QTimer::timeout, this, [this] {
        if (!jobRunning() && !closed_ && !terminated_ && ConexaoLocal.connected())
            guarded([this] { lerUltimaExecucao(); });
    });
}

// Each part's requests, to the handler that answers it.
void TfrmCadAparelho::connectParts()
{
    connect(cabecalho_, &app::Cabecalho::temporizadorClicado, this, [this] { guarded([this] { CheckBox2Click(); }); });
    connect(cabecalho_, &app::Cabecalho::segundo, this, [this] { guarded([this] { Timer1Timer(); }); });

    connect(cadastros_, &app::AbaCadastros::pesquisaPedida, this, [this] {
        guarded([this] {
            refuseWhileBusy();
            Button1Click();
        });
    });
    connect(cadastros_, &app::AbaCadastros::aplicarTelefonesPedido, this,
            [this] { guarded([this] { btnAplicarTelefonesClick(); }); });
    connect(cadastros_, &app::AbaCadastros::aplicarEsseImeiPedido, this,
            [this] { guarded([this] { APLICARESSEIMEINOCADASTRODEALUNOS1Click(); }); });
    connect(cadastros_, &app::AbaCadastros::apagarPedido, this, [this] { guarded([this] { DBGrid1CtrlDelete(); }); });

    connect(comunicados_, &app::AbaComunicados::enviarPedido, this,
            [this] { guarded([this] { btnEnviarMensagensClick(); }); });
    connect(comunicados_, &app::AbaComunicados::nomeMudou, this, [this] { guarded([this] { Edit2Change(); }); });
    connect(comunicados_, &app::AbaComunicados::turmaEscolhida, this, [this] {
        // A list still open when the window closed is told closed after
        // FormClose: selecting then would connect the local database again.
        if (!closed_)
            guarded([this] { DBLookupComboBox1CloseUp(); });
    });

    connect(comunicados_, &app::AbaComunicados::retratoPedido, this,
            [this](const QString& codcli) { guarded([this, codcli] { mostrarRetratoDoAluno(codcli); }); });
    connect(notas_, &app::AbaNotas::enviarPedido, this, [this] { guarded([this] { btnEnviarNotasClick(); }); });

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == leituras_)
            AtualizarLeituras();
    });

    connect(bandeja_, &app::Bandeja::clicado, this, [this] { guarded([this] { TrayIcon1Click(); }); });
    connect(bandeja_, &app::Bandeja::duploClique, this, [this] { guarded([this] { TrayIcon1DblClick(); }); });
}

TfrmCadAparelho::~TfrmCadAparelho()
{
    // The tabs' queries go with the tabs, before the connections they use.
    delete PageControl1;
}

program::Dialogs& TfrmCadAparelho::dialogos()
{
    return *environment_.dialogs;
}

QString TfrmCadAparelho::periodoLetivo() const
{
    return cabecalho_->periodoLetivo();
}

bool TfrmCadAparelho::podeLer()
{
    // Not once the window has closed (that would connect again), nor while
    // a job waits for answers on the local session.
    return !closed_ && ConexaoLocal.unanswered() == 0;
}

bool TfrmCadAparelho::questionOpen() const
{
    return questions_->questionOpen();
}

QString TfrmCadAparelho::applicationTitle() const
{
    return applicationTitle(environment_.exePath);
}

QString TfrmCadAparelho::applicationTitle(const QString& exePath)
{
    return program::applicationTitle(exePath);
}

QString TfrmCadAparelho::errorText(const QString& message)
{
    return jobs::errorText(message);
}

// Catches everything, because an exception must not travel through Qt's event loop. The handler
// runs at once, on the caller's stack, so capturing locals by reference is fine.
void TfrmCadAparelho::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        report(std::current_exception());
    }
}

// An empty result from reportOf() means there is nothing to tell the operator. A pending run is
// ended even then, with an empty reason, and before any box opens, so that the school's lock does
// not wait for someone to dismiss the box.
void TfrmCadAparelho::report(const std::exception_ptr& raised, bool warningsAsErrors)
{
    const std::optional<jobs::Report> told = jobs::reportOf(raised);
    if (execucaoPendente_)
        terminarExecucao(true, told ? told->text : QString());
    if (!told)
        return;
    if (told->warning && !warningsAsErrors)
        environment_.dialogs->warn(told->text);
    else
        environment_.dialogs->error(applicationTitle(), errorText(told->text));
}

// The close may happen inside processEvents(), so closed_ is tested after it. Callers must be
// ready for the exception: whatever they hold has to be released by destructors as it unwinds.
void TfrmCadAparelho::ProcessMessages()
{
    QCoreApplication::processEvents();
    if (closed_)
        throw SilentAbort{};
}

void TfrmCadAparelho::closeEvent(QCloseEvent* event)
{
    // Set before FormClose(), so that a queued closedUp or a job still inside ProcessMessages()
    // finds the window closed and does not go on using it.
    closed_ = true;
    FormClose();
    event->accept();
}

void TfrmCadAparelho::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Hiding to the tray sets the minimised state again; the visibility test keeps that change
    // from starting another round.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible()) {
        // Hiding a window from inside its own state change confuses some
        // window managers; do it right after.
        QTimer::singleShot(0, this, [this] {
            // The window may have been restored before the timer fired, and must not be hidden
            // then.
            if (isMinimized())
                ApplicationEvents1Minimize();
        });
    }
}
