#include "app/UCadAparelho.h"

#include "app/QueryTableModel.h"
#include "program/Dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <utility>

void TLookupComboBox::hidePopup()
{
    // Qt also comes here whenever the box is hidden (another tab, the window
    // minimised or closed) with no list showing: that closes nothing.
    const bool listShowing = view()->window()->isVisible();
    QComboBox::hidePopup();
    // Told once the picked entry has become current.
    if (listShowing)
        QMetaObject::invokeMethod(this, &TLookupComboBox::closedUp, Qt::QueuedConnection);
}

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

    storeStatements();
    createHeader();
    createStatusBar();
    createTabs();
    createTray();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    if (!environment_.pause)
        environment_.pause = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };

    program::configureConnections(ConexaoLocal, ConexaoRemota, environment_);
    qryAlunos.afterOpen = [this](db::Query&) { qryAlunosAfterOpen(); };
    connect(Button1, &QPushButton::clicked, this, [this] {
        guarded([this] {
            refuseWhileBusy();
            Button1Click();
        });
    });
    connect(btnAplicarTelefones, &QPushButton::clicked, this,
            [this] { guarded([this] { btnAplicarTelefonesClick(); }); });
    connect(APLICARESSEIMEINOCADASTRODEALUNOS1, &QAction::triggered, this,
            [this] { guarded([this] { APLICARESSEIMEINOCADASTRODEALUNOS1Click(); }); });
    DBGrid1->installEventFilter(this);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { ComboBox1Change(); }); });
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { guarded([this] { ComboBox1Change(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(btnEnviarMensagens, &QPushButton::clicked, this,
            [this] { guarded([this] { btnEnviarMensagensClick(); }); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { guarded([this] { CheckBox2Click(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    connect(btnEnviarNotas, &QPushButton::clicked, this, [this] { guarded([this] { btnEnviarNotasClick(); }); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { guarded([this] { Edit2Change(); }); });
    connect(DBLookupComboBox1, &TLookupComboBox::closedUp, this, [this] {
        // A list still open when the window closed is told closed after
        // FormClose: selecting then would connect the local database again.
        if (!closed_)
            guarded([this] { DBLookupComboBox1CloseUp(); });
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

// The statements the queries carry before any handler replaces them.
void TfrmCadAparelho::storeStatements()
{
    qryLista.setSql({QStringLiteral("SELECT * FROM cadaparelho"), QStringLiteral("order by responsavel")});
    qryTurmas.setSql({QStringLiteral("select  codturmas, turma from cadturmas"),
                      QStringLiteral("where codperiodoletivo=2019"), QStringLiteral("order by turma")});
    qryAlunos.setSql({QStringLiteral("SELECT cadcliente.codcli, cadcliente.cliente FROM cadmatricula,cadcliente"),
                      QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
                      QStringLiteral(" and cadmatricula.periodoletivo=2019"),
                      QStringLiteral(" and replace(cadcliente.telpai,'-','') like '%00000000'")});
    const QString nothing = QStringLiteral("select * from cadcomunicado where 0 = 1");
    tblComunicado.setSql({nothing});
    const QString school = QStringLiteral("select * from cadempresa");
    qryEmpresa.setSql({school});
}

TfrmCadAparelho::~TfrmCadAparelho()
{
    // The grids' models are about to go; the queries must not call them.
    for (db::Query* query : {&qryLista, &qryAlunos, &qryTurmas})
        query->onChange = nullptr;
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

void TfrmCadAparelho::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        report(std::current_exception());
    }
}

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

void TfrmCadAparelho::ProcessMessages()
{
    QCoreApplication::processEvents();
    if (closed_)
        throw SilentAbort{};
}

bool TfrmCadAparelho::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            guarded([this] { DBGrid1CtrlDelete(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCadAparelho::closeEvent(QCloseEvent* event)
{
    closed_ = true;
    FormClose();
    event->accept();
}

void TfrmCadAparelho::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible()) {
        // Hiding a window from inside its own state change confuses some
        // window managers; do it right after.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                ApplicationEvents1Minimize();
        });
    }
}
