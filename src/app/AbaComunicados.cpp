/*
 * Lets the operator type an announcement, choose how it goes and list the students who get it. One
 * query feeds the class list and another the student grid, each through its own table model. The
 * class query's current record stands for the chosen class: the list moves that record, and the
 * student selection reads the class code from it. The tab sends nothing itself; it emits signals,
 * and its methods give back the students, the text, the mode and the date.
 */
#include "app/AbaComunicados.h"

#include "announcements/NaoLeram.h"
#include "announcements/SelecaoAlunos.h"
#include "app/Contexto.h"
#include "app/Gauge.h"
#include "app/LookupComboBox.h"
#include "app/PecasDaJanela.h"
#include "app/QueryTableModel.h"
#include "db/Connection.h"
#include "program/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

AbaComunicados::AbaComunicados(Contexto& contexto, QWidget* parent)
    : QWidget(parent)
    , contexto_(contexto)
    , qryAlunos(QStringLiteral("qryAlunos"), contexto.conexaoLocal())
    , qryTurmas(QStringLiteral("qryTurmas"), contexto.conexaoLocal())
{
    setObjectName(QStringLiteral("TabSheet2"));
    // The positions below are worked out for this size: the upper panel's 193 and the grid's 207
    // make 400, and Panel5 starts at 672 - 384 = 288, past the fields that end at 5 + 276 = 281.
    resize(672, 400);
    // The statements the queries carry before any handler replaces them.
    qryTurmas.setSql({QStringLiteral("select  codturmas, turma from cadturmas"),
                      QStringLiteral("where codperiodoletivo=2019"), QStringLiteral("order by turma")});
    qryAlunos.setSql({QStringLiteral("SELECT cadcliente.codcli, cadcliente.cliente FROM cadmatricula,cadcliente"),
                      QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
                      QStringLiteral(" and cadmatricula.periodoletivo=2019"),
                      QStringLiteral(" and replace(cadcliente.telpai,'-','') like '%00000000'")});
    qryAlunos.afterOpen = [this](db::Query&) { qryAlunosAfterOpen(); };

    Panel4 = painel(this, 0, 0, 672, 193);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Label3 = rotuloDaJanela(Panel4, QStringLiteral("TURMAS"), 5, 0, Rotulo::Titulo);
    Label3->setObjectName(QStringLiteral("Label3"));
    DBLookupComboBox1 = new TLookupComboBox(Panel4);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setGeometry(5, 14, 276, 21);
    DataSource3 = new QueryTableModel(qryTurmas, this);
    DataSource3->setObjectName(QStringLiteral("DataSource3"));
    DBLookupComboBox1->setModel(DataSource3);
    // The column is looked up by name at each reset, since its place depends on the statement
    // opened. In the statement above turma is column 1; a negative answer becomes column 0.
    connect(DataSource3, &QAbstractItemModel::modelReset, this, [this] {
        DBLookupComboBox1->setModelColumn(std::max(0, DataSource3->columnNamed(QStringLiteral("turma"))));
    });
    // Rows count from 0 and records from 1, so row 2 makes record 3 current. Index -1, no class
    // shown, leaves the record where it was.
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            qryTurmas.setRecNo(static_cast<std::size_t>(index) + 1);
    });

    Label4 = rotuloDaJanela(Panel4, QStringLiteral("DIGITE O NOME DO ALUNO"), 5, 39, Rotulo::Titulo);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit2 = campoEmMaiusculas(Panel4, 5, 54, 276, 21);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label6 = rotuloDaJanela(Panel4, QString(), 5, 76, Rotulo::Aviso);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFixedWidth(270);
    Label11 = rotuloDaJanela(Panel4, QStringLiteral("OPÇÕES DE ENVIO"), 5, 98, Rotulo::Titulo);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setFixedWidth(170);
    ComboBox1 = new QComboBox(Panel4);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(5, 112, 172, 21);
    // Being editable, the box can hold a text that is neither option; envio() then answers Nenhum.
    // NoInsert keeps typed text out of the items, whose places 0 and 1 envio() relies on.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("ENVIO IMEDIATO"), QStringLiteral("DATA PROGRAMADA")});
    ComboBox1->setCurrentIndex(0);
    Label10 = rotuloDaJanela(Panel4, QStringLiteral("DT.ENVIO"), 184, 98, Rotulo::Titulo);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setFixedWidth(97);
    // Today, so that a scheduled announcement is never stored for a day
    // already gone.
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), Panel4);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(184, 112, 97, 21);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Agrees with the immediate option set above. The handler that switches this field is
    // connected only at the end of the constructor, so it has not run yet.
    DateTimePicker1->setEnabled(false);
    btnEnviarMensagens = botao(Panel4, QStringLiteral("ENVIAR MENSAGEM"), 5, 139, 276, 25);
    btnEnviarMensagens->setObjectName(QStringLiteral("btnEnviarMensagens"));
    Gauge2 = medidor(Panel4);
    Gauge2->setObjectName(QStringLiteral("Gauge2"));
    Gauge2->setGeometry(5, 166, 276, 23);

    Panel5 = painel(Panel4, 672 - 384, 0, 384, 193);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* column = new QVBoxLayout(Panel5);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Label5 = new QLabel(QStringLiteral("MENSAGEM"), Panel5);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setTextFormat(Qt::PlainText);
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    Memo1 = memo(Panel5);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Button4 = new QPushButton(QStringLiteral("LIMPAR MENSAGEM"), Panel5);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setFixedHeight(25);
    column->addWidget(Label5);
    column->addWidget(Memo1, 1);
    column->addWidget(Button4);

    DBGrid2 = grade(this, 0, 193, 672, 207);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // The platform's default: the operator selects cells, not rows.
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    DataSource2 = new QueryTableModel(qryAlunos, this);
    DataSource2->setObjectName(QStringLiteral("DataSource2"));
    ligarGrade(DBGrid2, DataSource2, contexto_);
    // Wide enough for the names, judged on the first rows only.
    DBGrid2->horizontalHeader()->setResizeContentsPrecision(40);
    connect(DataSource2, &QAbstractItemModel::modelReset, DBGrid2, &QTableView::resizeColumnsToContents);
    menuDoAluno = new QMenu(DBGrid2);
    menuDoAluno->setObjectName(QStringLiteral("menuDoAluno"));
    verRetratoDoAluno = menuDoAluno->addAction(QStringLiteral("VER O RETRATO DO ALUNO"));
    verRetratoDoAluno->setObjectName(QStringLiteral("verRetratoDoAluno"));
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in its viewport's coordinates, so the viewport has to map
    // it to the screen; mapped by the grid, the menu would be off by the headers.
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menuDoAluno->popup(DBGrid2->viewport()->mapToGlobal(at)); });
    // Takes a row counted from 0 and checks it against the query as it is now. A row of -1 turns
    // into a huge unsigned number and fails the same test, so no picture is asked for.
    const auto pedirRetrato = [this](std::size_t linha) {
        if (qryAlunos.active() && linha < qryAlunos.recordCount())
            emit retratoPedido(qryAlunos.text(linha, qryAlunos.indexOf(QStringLiteral("codcli"))));
    };
    // The menu goes by the query's current record, not by the point clicked: record 3 is row 2.
    connect(verRetratoDoAluno, &QAction::triggered, this, [this, pedirRetrato] {
        if (qryAlunos.active() && qryAlunos.recordCount() > 0)
            pedirRetrato(qryAlunos.recNo() - 1);
    });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this,
            [pedirRetrato](const QModelIndex& onde) { pedirRetrato(static_cast<std::size_t>(onde.row())); });

    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { contexto_.guarded([this] { ComboBox1Change(); }); });
    // Typing may change the text without changing the index, so both signals are needed. One
    // choice may run the handler twice, which only sets the same state again.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { contexto_.guarded([this] { ComboBox1Change(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { contexto_.guarded([this] { Button4Click(); }); });
    connect(btnEnviarMensagens, &QPushButton::clicked, this, &AbaComunicados::enviarPedido);
    connect(Edit2, &QLineEdit::textChanged, this, &AbaComunicados::nomeMudou);
    connect(DBLookupComboBox1, &TLookupComboBox::closedUp, this, &AbaComunicados::turmaEscolhida);
}

// Left to the QObject base, these children would be deleted after the query members are already
// gone. Deleting a child here also takes it off its parent's list, so it is not deleted twice.
AbaComunicados::~AbaComunicados()
{
    // The grid's and the list's models go before the queries they read.
    delete DataSource2;
    delete DataSource3;
}

// Replaces the constructor's statement and leaves the query closed; the classes are read only when
// abrirTurmas() runs.
void AbaComunicados::prepararTurmas(const QString& periodoLetivo)
{
    qryTurmas.close();
    qryTurmas.clearSql();
    qryTurmas.addSql(announcements::comandoDasTurmas(periodoLetivo));
}

void AbaComunicados::abrirTurmas()
{
    qryTurmas.open();
    selectClass(0);
}

// Finds the class by walking the query, which leaves the matching record current, and then shows
// it in the list: a match at record 3 selects row 2. Without a match the row stays -1 and the list
// shows no class.
void AbaComunicados::selectClass(qint64 key)
{
    int row = -1;
    for (qryTurmas.first(); !qryTurmas.eof(); qryTurmas.next()) {
        if (qryTurmas.fieldByName(QStringLiteral("codturmas")).asInteger() == key) {
            row = static_cast<int>(qryTurmas.recNo()) - 1;
            break;
        }
    }
    // The walk has already placed the record, so the list's own handler need not move it again.
    const QSignalBlocker quiet(DBLookupComboBox1);
    DBLookupComboBox1->setCurrentIndex(row);
}

void AbaComunicados::selecionarAlunos()
{
    // A dropped connection closed the class list with every other query;
    // it is read again, every class chosen, once the server answers.
    if (!qryTurmas.active())
        qryTurmas.open();
    qryAlunos.close();
    qryAlunos.clearSql();
    // The code comes from the class query's current record, not from the list box, so whatever
    // moves that record also changes which students are selected.
    const qint64 codturma = qryTurmas.fieldByName(QStringLiteral("codturmas")).asInteger();
    // The typed name becomes part of the statement's text, so the connection escapes it first; a
    // quote in a name would otherwise end the SQL string.
    qryAlunos.setSql(announcements::sqlSelecaoAlunos(contexto_.periodoLetivo(),
                                                     contexto_.conexaoLocal().escape(Edit2->text()), codturma));
    qryAlunos.open();
}

void AbaComunicados::qryAlunosAfterOpen()
{
    Label6->setText(announcements::textoQuantidade(static_cast<qint64>(qryAlunos.recordCount())));
}

// Walks the query itself from first to last and does not put its position back, so a caller must
// not count on the current student afterwards.
std::vector<announcements::Destinatario> AbaComunicados::alunosListados()
{
    const std::array<QString, 3>& colunasDosSlots = announcements::colunasDosSlots();
    const db::Field codcli = qryAlunos.fieldByName(QStringLiteral("codcli"));
    std::vector<announcements::Destinatario> alunos;
    for (qryAlunos.first(); !qryAlunos.eof(); qryAlunos.next()) {
        announcements::Destinatario aluno{codcli.asString(), {}};
        // Index i is the same slot in colunasDosSlots and in imeis. A blank column is copied as it
        // is, so an IMEI in the second slot stays at index 1.
        for (std::size_t i = 0; i < colunasDosSlots.size(); ++i)
            aluno.imeis[i] = qryAlunos.fieldByName(colunasDosSlots[i]).asString();
        alunos.push_back(aluno);
    }
    return alunos;
}

// Nothing is trimmed: a single blank or an empty second line already counts as a message.
bool AbaComunicados::mensagemVazia() const
{
    return Memo1->document()->isEmpty();
}

QString AbaComunicados::mensagem() const
{
    // toPlainText() would turn no-break spaces into blanks and line
    // separators into line breaks.
    QStringList linhas;
    for (QTextBlock bloco = Memo1->document()->begin(); bloco.isValid(); bloco = bloco.next())
        linhas << bloco.text();
    // The line feed goes between blocks only: lines "A" and "B" give "A\nB", with none at the end.
    return linhas.join(QLatin1Char('\n'));
}

void AbaComunicados::limparMensagem()
{
    Memo1->clear();
}

// Goes by the text shown, because in an editable box the index may not tell what was typed. The
// cases follow the order of the items added in the constructor; a text such as "AMANHÃ" is not
// found, gives -1 and ends in Nenhum.
announcements::ModoDeEnvio AbaComunicados::envio() const
{
    switch (ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly)) {
    case 0:
        return announcements::ModoDeEnvio::Imediato;
    case 1:
        return announcements::ModoDeEnvio::Programado;
    default:
        return announcements::ModoDeEnvio::Nenhum;
    }
}

QDate AbaComunicados::dataProgramada() const
{
    return DateTimePicker1->date();
}

void AbaComunicados::setLivre(bool livre)
{
    btnEnviarMensagens->setEnabled(livre);
}

// Sets the range that later calls of posicao() move in; the progress itself is not touched here.
void AbaComunicados::inicio(int total)
{
    Gauge2->setMinValue(0);
    Gauge2->setMaxValue(total);
}

void AbaComunicados::posicao(int posicao)
{
    Gauge2->setProgress(posicao);
}

// An unrecognised text leaves the date field as it was, so it does not switch back and forth while
// an option is being typed.
void AbaComunicados::ComboBox1Change()
{
    switch (envio()) {
    case announcements::ModoDeEnvio::Imediato:
        DateTimePicker1->setEnabled(false);
        break;
    case announcements::ModoDeEnvio::Programado:
        DateTimePicker1->setEnabled(true);
        break;
    case announcements::ModoDeEnvio::Nenhum:
        break;
    }
}

// Asks first because the operator pressed the button; limparMensagem() clears without a question.
void AbaComunicados::Button4Click()
{
    if (contexto_.dialogos().ask(QStringLiteral("Limpar Mensagem?")))
        Memo1->clear();
}

} // namespace app
