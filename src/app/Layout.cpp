// The window's controls, placed as the school's staff know them.

#include "app/Gauge.h"
#include "app/PecasDaJanela.h"
#include "app/QueryTableModel.h"
#include "app/UCadAparelho.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace {

const QColor lightYellow(255, 255, 128);
const QColor navy(0, 0, 128);

// Bold is for captions and Navy for the values beside or under them; Plain keeps the default font
// weight and colour.
enum class Look { Plain, Bold, Navy };

// The width runs from x to the parent's right edge, so the parent must have its final size first:
// in Panel3, 672 wide, a label at 82 gets 590. Callers narrow it with setFixedWidth where another
// control stands to its right.
QLabel* label(QWidget* parent, const QString& text, int x, int y, Look look = Look::Plain)
{
    auto* created = new QLabel(text, parent);
    // Wide enough for whatever a handler writes into it later.
    created->setGeometry(x, y, parent->width() - x, 14);
    QFont font = created->font();
    font.setBold(look == Look::Bold);
    created->setFont(font);
    if (look == Look::Navy) {
        QPalette palette = created->palette();
        palette.setColor(QPalette::WindowText, navy);
        created->setPalette(palette);
    }
    return created;
}

// A control with the name it is known by, the member's own.
template <class Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    // Returned with its own type, so that a control can be made, named and stored in its member in
    // one statement.
    return control;
}

QWidget* panel(QWidget* parent, int x, int y, int width, int height)
{
    auto* created = new QWidget(parent);
    created->setGeometry(x, y, width, height);
    return created;
}

QPushButton* button(QWidget* parent, const QString& text, int x, int y, int width, int height)
{
    auto* created = new QPushButton(text, parent);
    created->setGeometry(x, y, width, height);
    return created;
}

void paintLightYellow(QWidget* widget)
{
    // Base is the colour behind the text of entry widgets; the other roles stay as the widget had
    // them.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, lightYellow);
    widget->setPalette(palette);
}

// Letters appear in upper case as they are typed.
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    // QLineEdit takes over the text as the validator changed it, which is how the capitals replace
    // the typed letters. The answer is Acceptable for any text, the empty one included, so no key
    // is refused.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit* upperCaseEdit(QWidget* parent, int x, int y, int width, int height)
{
    auto* created = new QLineEdit(parent);
    created->setGeometry(x, y, width, height);
    // setValidator takes no ownership; the edit is the validator's parent and deletes it.
    created->setValidator(new UpperCase(created));
    paintLightYellow(created);
    return created;
}

// A text box whose Shift+Enter starts a new line as Enter does, rather than
// putting a line separator, a character of its own, into the text.
class Memo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!enter || !(event->modifiers() & Qt::ShiftModifier)) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        // Only Shift is taken off. Other modifiers, the text and the repeat state stay, so the
        // base class sees the same key as an Enter without Shift.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        // The base class marks the copy, not the event Qt sent. Unless its answer is carried back,
        // an ignored key would count as handled and never reach the parent widget.
        event->setAccepted(plain.isAccepted());
    }
};

// Size and place are left to the caller: Memo1 goes into a layout, Memo2 gets a geometry.
QPlainTextEdit* memo(QWidget* parent)
{
    auto* created = new Memo(parent);
    created->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    paintLightYellow(created);
    return created;
}

TGauge* gauge(QWidget* parent)
{
    return new TGauge(parent);
}

// Vertical lines between columns, none between rows.
class ColumnLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The line is drawn after the cell, on its last pixel column, or the cell's background would
    // cover it. The painter goes on to other cells, so its pen is put back. The view's own grid
    // must be off, or lines between rows appear as well.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// Lines and model are left to the caller. DBGrid2 keeps the view's own grid and goes back to
// selecting cells; the others use ColumnLines.
QTableView* grid(QWidget* parent, int x, int y, int width, int height)
{
    auto* created = new QTableView(parent);
    created->setGeometry(x, y, width, height);
    created->setSelectionBehavior(QAbstractItemView::SelectRows);
    created->setSelectionMode(QAbstractItemView::SingleSelection);
    created->setEditTriggers(QAbstractItemView::NoEditTriggers);
    created->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    created->verticalHeader()->setDefaultSectionSize(18);
    created->verticalHeader()->setMinimumWidth(12);
    return created;
}

// The tab pages as the window was drawn: a row of tabs 24 high and a frame of
// 4 pixels at the sides and the bottom, whatever the style's own measures,
// so that every page has the room its controls were placed in.
class TabPagesStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Only the contents rectangle of a tab widget is replaced. For PageControl1, 680 by 428, it
    // comes to 680 - 4 - 4 = 672 by 428 - 24 - 4 = 400, the size createTabs gives the pages.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        if (element == SE_TabWidgetTabContents && qobject_cast<const QTabWidget*>(widget)) {
            constexpr int tabRow = 24;
            constexpr int frame = 4;
            return option->rect.adjusted(frame, tabRow, -frame, -frame);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

// Check boxes as the window was drawn: the box 13 pixels square and its
// label close beside it, so that a label as long as "Encerrar o sistema ao
// terminar" has the room it had, whatever the style's own measures.
class CheckBoxStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Width and height share one answer, which keeps the box square; metrics not listed come from
    // the underlying style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
            return 2;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QCheckBox* checkBox(QWidget* parent, const QString& text, int x, int y, int width, int height)
{
    auto* created = new QCheckBox(text, parent);
    auto* style = new CheckBoxStyle;
    // setStyle leaves ownership with the caller, so the check box is made the style's parent and
    // deletes it.
    style->setParent(created);
    created->setStyle(style);
    created->setGeometry(x, y, width, height);
    return created;
}

} // namespace

// Lends label to the window's other parts with two of its looks: Titulo gives bold, any other
// value navy.
QLabel* app::rotuloDaJanela(QWidget* parent, const QString& text, int x, int y, Rotulo rotulo)
{
    return label(parent, text, x, y, rotulo == Rotulo::Titulo ? Look::Bold : Look::Navy);
}

// A table with the lines DBGrid1 has, for the window's other parts. It comes without a model, and
// column widths can be set only once it has one.
QTableView* app::gradeDaJanela(QWidget* parent, int x, int y, int width, int height)
{
    QTableView* created = grid(parent, x, y, width, height);
    created->setItemDelegate(new ColumnLines(created));
    created->setShowGrid(false);
    return created;
}

// The window's height is shared out by fixed numbers: the header's 41, the tabs' 428 from 41 to
// 469, and the status bar's 21, 490 in all. Changing one height means moving what lies below it.
void TfrmCadAparelho::createHeader()
{
    Panel1 = named(panel(this, 0, 0, 680, 41), "Panel1");
    Label2 = named(label(Panel1, QStringLiteral("PERÍODO LETIVO"), 9, 2, Look::Bold), "Label2");
    Label2->setFixedWidth(150);
    SpinEdit1 = named(new QSpinBox(Panel1), "SpinEdit1");
    SpinEdit1->setGeometry(9, 16, 92, 22);
    // QSpinBox stops at 99 by default, which would cut a year such as 2026.
    SpinEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    CheckBox2 = named(checkBox(Panel1, QStringLiteral("USAR TEMPORIZADOR"), 163, 8, 161, 17), "CheckBox2");
    Label15 = named(label(Panel1, QStringLiteral("01:00:00"), 163, 25, Look::Navy), "Label15");
    Label15->setFixedWidth(160);
    // The school's last run, right of the countdown, up to the licence.
    LabelUltimaExecucao = named(label(Panel1, QString(), 212, 25), "ultimaExecucao");
    // 216 pixels, ending 4 short of the licence texts at 432.
    LabelUltimaExecucao->setFixedWidth(432 - 212 - 4);
    Label7 = named(label(Panel1, QStringLiteral("LICENCIADO PARA:"), 432, 0, Look::Bold), "Label7");
    Label8 = named(label(Panel1, QString(), 432, 12, Look::Navy), "Label8");
    Label9 = named(label(Panel1, QString(), 432, 25, Look::Navy), "Label9");
}

void TfrmCadAparelho::createStatusBar()
{
    Panel2 = named(panel(this, 0, 469, 680, 21), "Panel2");
    Gauge1 = named(gauge(Panel2), "Gauge1");
    Gauge1->setGeometry(0, 0, 680, 21);
}

void TfrmCadAparelho::createTabs()
{
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    auto* pagesStyle = new TabPagesStyle;
    // As in checkBox, the widget has to own the style, because setStyle does not.
    pagesStyle->setParent(PageControl1);
    PageControl1->setStyle(pagesStyle);
    PageControl1->setGeometry(0, 41, 680, 428);
    // Smoothed edges, as the pages' texts were drawn.
    QFont font = PageControl1->font();
    font.setStyleStrategy(QFont::PreferAntialias);
    PageControl1->setFont(font);
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    TabSheet3 = named(new QWidget, "TabSheet3");
    // The pages need their size before the create functions below run, because label measures its
    // parent and the panels and grids are placed for 672 by 400.
    for (QWidget* page : {TabSheet1, TabSheet2, TabSheet3})
        page->resize(672, 400);
    PageControl1->addTab(TabSheet1, QStringLiteral("CADASTROS"));
    PageControl1->addTab(TabSheet2, QStringLiteral("COMUNICADOS"));
    PageControl1->addTab(TabSheet3, QStringLiteral("ENVIAR NOTAS"));
    // The window opens on ENVIAR NOTAS. The page must have been added by now, since a widget that
    // is no page cannot be made current.
    PageControl1->setCurrentWidget(TabSheet3);
    createCadastrosTab();
    createComunicadosTab();
    createNotasTab();
    createLeiturasTab();
}

void TfrmCadAparelho::createCadastrosTab()
{
    Panel3 = named(panel(TabSheet1, 0, 0, 672, 41), "Panel3");
    Button1 = named(button(Panel3, QStringLiteral("PESQUISAR"), 1, 10, 75, 25), "Button1");
    Label1 = named(label(Panel3, QStringLiteral("DIGITE O NOME OU TELEFONE DO RESPONSÁVEL"), 82, 2, Look::Bold),
                   "Label1");
    Edit1 = named(upperCaseEdit(Panel3, 82, 16, 257, 21), "Edit1");
    btnAplicarTelefones = named(button(Panel3, QStringLiteral("APLICAR TELEFONES NO CADASTRO DE TODOS OS ALUNOS"), 345,
                                       16, 320, 21),
                                "btnAplicarTelefones");

    DBGrid1 = named(grid(TabSheet1, 0, 41, 672, 359), "DBGrid1");
    DBGrid1->setItemDelegate(new ColumnLines(DBGrid1));
    DBGrid1->setShowGrid(false);
    // Each pair is a field of the query and the heading shown for it; their order gives the column
    // numbers used for the widths below.
    DataSource1 = new app::QueryTableModel(qryLista,
                                           {{QStringLiteral("codaparelho"), QStringLiteral("CÓDIGO")},
                                            {QStringLiteral("imei"), QStringLiteral("IMEI")},
                                            {QStringLiteral("tel"), QStringLiteral("TELEFONE")},
                                            {QStringLiteral("responsavel"), QStringLiteral("RESPONSÁVEL")}},
                                           this);
    bindGrid(DBGrid1, DataSource1);
    // Widths come after bindGrid, because a header without a model has no columns and would drop
    // them. Column 2, TELEFONE, keeps the default width.
    DBGrid1->setColumnWidth(0, 67);
    DBGrid1->setColumnWidth(1, 147);
    DBGrid1->setColumnWidth(3, 296);

    spin = named(new QMenu(DBGrid1), "spin");
    APLICARESSEIMEINOCADASTRODEALUNOS1 = spin->addAction(QStringLiteral("APLICAR ESSE IMEI NO CADASTRO DE ALUNOS"));
    APLICARESSEIMEINOCADASTRODEALUNOS1->setObjectName(QStringLiteral("APLICARESSEIMEINOCADASTRODEALUNOS1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt reports the point in the viewport's coordinates, not the table's; mapped from the table,
    // the menu would open off by the size of the headers.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { spin->popup(DBGrid1->viewport()->mapToGlobal(at)); });
}

void TfrmCadAparelho::createComunicadosTab()
{
    Panel4 = named(panel(TabSheet2, 0, 0, 672, 193), "Panel4");
    Label3 = named(label(Panel4, QStringLiteral("TURMAS"), 5, 0, Look::Bold), "Label3");
    DBLookupComboBox1 = named(new TLookupComboBox(Panel4), "DBLookupComboBox1");
    DBLookupComboBox1->setGeometry(5, 14, 276, 21);
    DataSource3 = new app::QueryTableModel(qryTurmas, this);
    DBLookupComboBox1->setModel(DataSource3);
    // A reset can change the columns, so the one to show is looked up each time. A negative answer
    // from columnNamed becomes column 0.
    connect(DataSource3, &QAbstractItemModel::modelReset, this, [this] {
        DBLookupComboBox1->setModelColumn(std::max(0, DataSource3->columnNamed(QStringLiteral("turma"))));
    });
    // The box counts from 0 and the query's records from 1: choosing the third class, index 2,
    // makes record 3 current. Index -1, no choice, leaves the record where it was.
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            qryTurmas.setRecNo(static_cast<std::size_t>(index) + 1);
    });

    Label4 = named(label(Panel4, QStringLiteral("DIGITE O NOME DO ALUNO"), 5, 39, Look::Bold), "Label4");
    Edit2 = named(upperCaseEdit(Panel4, 5, 54, 276, 21), "Edit2");
    Label6 = named(label(Panel4, QString(), 5, 76, Look::Navy), "Label6");
    Label6->setFixedWidth(270);
    Label11 = named(label(Panel4, QStringLiteral("OPÇÕES DE ENVIO"), 5, 98, Look::Bold), "Label11");
    Label11->setFixedWidth(170);
    ComboBox1 = named(new QComboBox(Panel4), "ComboBox1");
    ComboBox1->setGeometry(5, 112, 172, 21);
    ComboBox1->setEditable(true);
    // The box takes typed text, but Enter does not add it to the two options.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("ENVIO IMEDIATO"), QStringLiteral("DATA PROGRAMADA")});
    ComboBox1->setCurrentIndex(0);
    Label10 = named(label(Panel4, QStringLiteral("DT.ENVIO"), 184, 98, Look::Bold), "Label10");
    Label10->setFixedWidth(97);
    // Today, so that a scheduled announcement is never stored for a day
    // already gone.
    DateTimePicker1 = named(new QDateEdit(QDate::currentDate(), Panel4), "DateTimePicker1");
    DateTimePicker1->setGeometry(184, 112, 97, 21);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Starts disabled to agree with ENVIO IMEDIATO, the option chosen above.
    DateTimePicker1->setEnabled(false);
    btnEnviarMensagens = named(button(Panel4, QStringLiteral("ENVIAR MENSAGEM"), 5, 139, 276, 25),
                               "btnEnviarMensagens");
    Gauge2 = named(gauge(Panel4), "Gauge2");
    Gauge2->setGeometry(5, 166, 276, 23);

    // Starts at 672 - 384 = 288, just right of the controls beside it, which end at 5 + 276 = 281.
    Panel5 = named(panel(Panel4, 672 - 384, 0, 384, 193), "Panel5");
    auto* column = new QVBoxLayout(Panel5);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Label5 = named(new QLabel(QStringLiteral("MENSAGEM"), Panel5), "Label5");
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    Memo1 = named(memo(Panel5), "Memo1");
    Button4 = named(new QPushButton(QStringLiteral("LIMPAR MENSAGEM"), Panel5), "Button4");
    Button4->setFixedHeight(25);
    column->addWidget(Label5);
    // Only the memo has a stretch, so it takes whatever height the label and the 25 pixel button
    // leave of the panel's 193.
    column->addWidget(Memo1, 1);
    column->addWidget(Button4);

    DBGrid2 = named(grid(TabSheet2, 0, 193, 672, 207), "DBGrid2");
    // The platform's default: the operator selects cells, not rows.
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    DataSource2 = new app::QueryTableModel(qryAlunos, this);
    bindGrid(DBGrid2, DataSource2);
    // Wide enough for the names, judged on the first rows only.
    DBGrid2->horizontalHeader()->setResizeContentsPrecision(40);
    // Worked out again at every reset, because the rows the widths were judged on have been
    // replaced.
    connect(DataSource2, &QAbstractItemModel::modelReset, DBGrid2, &QTableView::resizeColumnsToContents);
}

void TfrmCadAparelho::createNotasTab()
{
    btnEnviarNotas = named(button(TabSheet3, QStringLiteral("ENVIAR NOTAS PARA A NUVEM"), 0, 3, 217, 25),
                           "btnEnviarNotas");
    CheckBox1 = named(checkBox(TabSheet3, QStringLiteral("Encerrar o sistema ao terminar"), 505, 0, 165, 17),
                      "CheckBox1");
    Label12 = named(label(TabSheet3, QString(), 0, 35), "Label12");
    Label13 = named(label(TabSheet3, QString(), 0, 54), "Label13");
    Label14 = named(label(TabSheet3, QString(), 0, 73), "Label14");
    Label16 = named(label(TabSheet3, QStringLiteral("ERROS"), 0, 99, Look::Bold), "Label16");
    // Set again at 13 high so that it ends at 112, where the error box begins; that box then fills
    // the page down to 112 + 288 = 400. The full width is what lets the title be centred over it.
    Label16->setGeometry(0, 99, 672, 13);
    Label16->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Memo2 = named(memo(TabSheet3), "Memo2");
    Memo2->setGeometry(0, 112, 672, 288);
}

// Keeps the table's current row and the query's current record together, in both directions. Rows
// count from 0 and records from 1: choosing row 4 makes record 5 current. If the model then
// reports the move, showCurrentRow finds 5 - 1 = 4 already current and does nothing, so the two
// sides do not set each other off endlessly.
void TfrmCadAparelho::bindGrid(QTableView* grid, app::QueryTableModel* model)
{
    // Must come first: setModel creates the selection model that the next connection listens to.
    grid->setModel(model);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, model](const QModelIndex& current) {
                // The index is invalid when the table loses its current row; the query then keeps
                // its record. guarded shows what setRecNo raises instead of letting it escape
                // through Qt's signal.
                if (current.isValid())
                    guarded([&] { model->query().setRecNo(static_cast<std::size_t>(current.row()) + 1); });
            });
    const auto showCurrentRow = [grid, model] {
        // A recNo of 0 gives row -1, and the table is left as it is. Otherwise the column the
        // operator was in is kept; with no current cell it is -1 and becomes 0.
        const int row = static_cast<int>(model->query().recNo()) - 1;
        if (row >= 0 && row != grid->currentIndex().row())
            grid->setCurrentIndex(model->index(row, std::max(0, grid->currentIndex().column())));
    };
    connect(model, &app::QueryTableModel::currentRowChanged, grid, showCurrentRow);
    // A reset clears the table's current index, so the row of the query's record has to be chosen
    // again.
    connect(model, &QAbstractItemModel::modelReset, grid, showCurrentRow);
}
