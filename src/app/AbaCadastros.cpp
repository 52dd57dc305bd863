/*
 * Shows the devices of cadaparelho in a grid and searches them over the remote connection. The
 * buttons, the grid's menu and Ctrl+Delete only hand the request on; of the work itself, just the
 * search is done here, in pesquisar(). An action that reads the list again can take the code from
 * aparelhoEscolhido() first and give it to voltarAoAparelho() afterwards, so that it goes on with
 * the same device.
 */
#include "app/AbaCadastros.h"

#include "app/Contexto.h"
#include "app/PecasDaJanela.h"
#include "app/QueryTableModel.h"
#include "db/Connection.h"
#include "devices/Aparelhos.h"
#include "jobs/Falhas.h"
#include "program/Dialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace app {

AbaCadastros::AbaCadastros(Contexto& contexto, QWidget* parent)
    : QWidget(parent)
    , contexto_(contexto)
    , qryLista(QStringLiteral("qryLista"), contexto.conexaoRemota())
{
    setObjectName(QStringLiteral("TabSheet1"));
    resize(672, 400);
    // Only the text is set here; the query is opened in pesquisar().
    qryLista.setSql({QStringLiteral("SELECT * FROM cadaparelho"), QStringLiteral("order by responsavel")});

    Panel3 = painel(this, 0, 0, 672, 41);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Button1 = botao(Panel3, QStringLiteral("PESQUISAR"), 1, 10, 75, 25);
    Button1->setObjectName(QStringLiteral("Button1"));
    Label1 = rotuloDaJanela(Panel3, QStringLiteral("DIGITE O NOME OU TELEFONE DO RESPONSÁVEL"), 82, 2, Rotulo::Titulo);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = campoEmMaiusculas(Panel3, 82, 16, 257, 21);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    btnAplicarTelefones = botao(Panel3, QStringLiteral("APLICAR TELEFONES NO CADASTRO DE TODOS OS ALUNOS"), 345, 16,
                                320, 21);
    btnAplicarTelefones->setObjectName(QStringLiteral("btnAplicarTelefones"));

    DBGrid1 = gradeDaJanela(this, 0, 41, 672, 359);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The widths set below go by position in this list: 0 is codaparelho, 1 imei, 3 responsavel. A
    // column put in between shifts them.
    DataSource1 = new QueryTableModel(qryLista,
                                      {{QStringLiteral("codaparelho"), QStringLiteral("CÓDIGO")},
                                       {QStringLiteral("imei"), QStringLiteral("IMEI")},
                                       {QStringLiteral("tel"), QStringLiteral("TELEFONE")},
                                       {QStringLiteral("responsavel"), QStringLiteral("RESPONSÁVEL")}},
                                      this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    ligarGrade(DBGrid1, DataSource1, contexto_);
    DBGrid1->setColumnWidth(0, 67);
    DBGrid1->setColumnWidth(1, 147);
    DBGrid1->setColumnWidth(3, 296);

    spin = new QMenu(DBGrid1);
    spin->setObjectName(QStringLiteral("spin"));
    APLICARESSEIMEINOCADASTRODEALUNOS1 = spin->addAction(QStringLiteral("APLICAR ESSE IMEI NO CADASTRO DE ALUNOS"));
    APLICARESSEIMEINOCADASTRODEALUNOS1->setObjectName(QStringLiteral("APLICARESSEIMEINOCADASTRODEALUNOS1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in its viewport's coordinates, so it is the viewport that
    // maps it; mapped from the grid, the menu would open off by the headers.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { spin->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    DBGrid1->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, &AbaCadastros::pesquisaPedida);
    connect(btnAplicarTelefones, &QPushButton::clicked, this, &AbaCadastros::aplicarTelefonesPedido);
    connect(APLICARESSEIMEINOCADASTRODEALUNOS1, &QAction::triggered, this, &AbaCadastros::aplicarEsseImeiPedido);
}

// Left to the parent, the model would be deleted by QWidget's destructor, which runs after the
// member qryLista is gone.
AbaCadastros::~AbaCadastros()
{
    // The grid's model goes before the query it reads.
    delete DataSource1;
}

bool AbaCadastros::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be Ctrl alone: Ctrl+Shift+Delete goes on to the grid as usual.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            emit apagarPedido();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AbaCadastros::pesquisar()
{
    qryLista.close();
    qryLista.clearSql();
    // Escaped by the same connection the query runs on, as the rules for it depend on the session.
    qryLista.setSql(devices::sqlPesquisa(contexto_.conexaoRemota().escape(Edit1->text())));
    qryLista.open();
}

void AbaCadastros::limparPesquisa()
{
    Edit1->clear();
}

std::optional<QString> AbaCadastros::aparelhoEscolhido()
{
    if (!qryLista.active() || qryLista.recordCount() == 0)
        return std::nullopt;
    return qryLista.fieldByName(QStringLiteral("codaparelho")).asString();
}

// Looks for the code, not the position, as the rows may have moved. Without a code it returns at
// once, with nothing checked.
void AbaCadastros::voltarAoAparelho(const std::optional<QString>& codigo)
{
    if (!codigo)
        return;
    if (qryLista.active()) {
        const std::size_t chave = qryLista.indexOf(QStringLiteral("codaparelho"));
        for (std::size_t row = 0; row < qryLista.recordCount(); ++row) {
            if (qryLista.text(row, chave) == *codigo) {
                // Records count from 1 and rows from 0: a device found at row 4 is record 5.
                if (qryLista.recNo() != row + 1)
                    qryLista.setRecNo(row + 1);
                return;
            }
        }
    }
    // Throwing keeps the caller from going on with whichever device is current now.
    contexto_.dialogos().warn(QStringLiteral("O aparelho escolhido não está mais na lista: nada foi feito."));
    throw SilentAbort{};
}

void AbaCadastros::setLivre(bool livre)
{
    // The casts give the braced list the single type it needs. The grid is not in it, so its menu
    // and Ctrl+Delete still answer.
    for (QWidget* control :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(btnAplicarTelefones)})
        control->setEnabled(livre);
}

} // namespace app
