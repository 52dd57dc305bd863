#include "app/PecasDaJanela.h"

#include "app/Contexto.h"
#include "app/Gauge.h"
#include "app/QueryTableModel.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QValidator>

#include <algorithm>

namespace {

const QColor lightYellow(255, 255, 128);
const QColor navy(0, 0, 128);

void paintLightYellow(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, lightYellow);
    widget->setPalette(palette);
}

// Letters appear in upper case as they are typed.
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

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
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
    }
};

// Vertical lines between columns, none between rows.
class ColumnLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

class TabPagesStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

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

} // namespace

namespace app {

QLabel* rotuloDaJanela(QWidget* parent, const QString& text, int x, int y, Rotulo rotulo)
{
    auto* created = new QLabel(text, parent);
    created->setTextFormat(Qt::PlainText);
    // Wide enough for whatever a handler writes into it later.
    created->setGeometry(x, y, parent->width() - x, 14);
    QFont font = created->font();
    font.setBold(rotulo == Rotulo::Titulo);
    created->setFont(font);
    if (rotulo == Rotulo::Aviso) {
        QPalette palette = created->palette();
        palette.setColor(QPalette::WindowText, navy);
        created->setPalette(palette);
    }
    return created;
}

QString dicaDoTexto(const QString& texto)
{
    if (texto.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + texto.toHtmlEscaped() + QStringLiteral("</p>");
}

QWidget* painel(QWidget* parent, int x, int y, int width, int height)
{
    auto* created = new QWidget(parent);
    created->setGeometry(x, y, width, height);
    return created;
}

QPushButton* botao(QWidget* parent, const QString& text, int x, int y, int width, int height)
{
    auto* created = new QPushButton(text, parent);
    created->setGeometry(x, y, width, height);
    return created;
}

QLineEdit* campoEmMaiusculas(QWidget* parent, int x, int y, int width, int height)
{
    auto* created = new QLineEdit(parent);
    created->setGeometry(x, y, width, height);
    created->setValidator(new UpperCase(created));
    paintLightYellow(created);
    return created;
}

QPlainTextEdit* memo(QWidget* parent)
{
    auto* created = new Memo(parent);
    created->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    paintLightYellow(created);
    return created;
}

TGauge* medidor(QWidget* parent)
{
    return new TGauge(parent);
}

QCheckBox* caixaDeMarcar(QWidget* parent, const QString& text, int x, int y, int width, int height)
{
    auto* created = new QCheckBox(text, parent);
    auto* style = new CheckBoxStyle;
    style->setParent(created);
    created->setStyle(style);
    created->setGeometry(x, y, width, height);
    return created;
}

QTableView* grade(QWidget* parent, int x, int y, int width, int height)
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

QTableView* gradeDaJanela(QWidget* parent, int x, int y, int width, int height)
{
    QTableView* created = grade(parent, x, y, width, height);
    created->setItemDelegate(new ColumnLines(created));
    created->setShowGrid(false);
    return created;
}

void ligarGrade(QTableView* grid, QueryTableModel* model, Contexto& contexto)
{
    grid->setModel(model);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&contexto, model](const QModelIndex& current) {
                         if (current.isValid())
                             contexto.guarded(
                                 [&] { model->query().setRecNo(static_cast<std::size_t>(current.row()) + 1); });
                     });
    const auto showCurrentRow = [grid, model] {
        const int row = static_cast<int>(model->query().recNo()) - 1;
        if (row >= 0 && row != grid->currentIndex().row())
            grid->setCurrentIndex(model->index(row, std::max(0, grid->currentIndex().column())));
    };
    QObject::connect(model, &QueryTableModel::currentRowChanged, grid, showCurrentRow);
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, showCurrentRow);
}

QStyle* estiloDasAbas()
{
    return new TabPagesStyle;
}

} // namespace app
