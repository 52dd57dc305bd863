#include "app/ModelosDoQuadro.h"

#include "app/PecasDaJanela.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace app {

namespace {

const QString formatoDaData = QStringLiteral("dd/MM/yyyy");
const QString formatoDaHora = QStringLiteral("HH:mm");

// The announcement on one line of the grid; the whole text in its tip.
QString numaLinha(const QString& texto)
{
    return texto.simplified();
}

} // namespace

void ModeloDoQuadro::mostrar(std::vector<announcements::LinhaDoQuadro> linhas)
{
    beginResetModel();
    linhas_ = std::move(linhas);
    indicada_ = -1;
    endResetModel();
}

void ModeloDoQuadro::indicar(int linha)
{
    const int antes = indicada_;
    indicada_ = linha;
    for (int mudou : {antes, linha}) {
        if (mudou >= 0 && mudou < rowCount())
            emit headerDataChanged(Qt::Vertical, mudou, mudou);
    }
}

int ModeloDoQuadro::linhaDe(const announcements::LinhaDoQuadro& linha) const
{
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        if (linhas_[i].data == linha.data && linhas_[i].chave == linha.chave)
            return static_cast<int>(i);
    }
    return -1;
}

int ModeloDoQuadro::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int ModeloDoQuadro::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Colunas;
}

QVariant ModeloDoQuadro::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const announcements::LinhaDoQuadro& linha = linhas_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        if (index.column() >= Alunos)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::ToolTipRole && index.column() == Comunicado)
        return dicaDoTexto(linha.texto);
    if (role == Qt::UserRole && index.column() == Percentual)
        return linha.percentual();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Comunicado:
        return numaLinha(linha.texto);
    case Data:
        return linha.data.toString(formatoDaData);
    case Hora:
        return linha.hora.toString(formatoDaHora);
    case Alunos:
        return linha.alunos;
    case Aparelhos:
        return linha.aparelhos;
    case Lidos:
        return linha.lidos;
    case Percentual:
        return announcements::textoDoPercentual(linha.percentual());
    case Pendentes:
        return linha.pendentes;
    default:
        return {};
    }
}

QVariant ModeloDoQuadro::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section == indicada_ ? QStringLiteral("\u25B6") : QString();
    static const QStringList titulos{QStringLiteral("COMUNICADO"), QStringLiteral("DATA"),      QStringLiteral("HORA"),
                                     QStringLiteral("ALUNOS"),     QStringLiteral("APARELHOS"), QStringLiteral("LIDOS"),
                                     QStringLiteral("%"),          QStringLiteral("A ENVIAR")};
    return titulos.value(section);
}

void ModeloDasLeituras::mostrar(std::vector<announcements::LeituraDoAluno> alunos)
{
    beginResetModel();
    alunos_ = std::move(alunos);
    endResetModel();
}

int ModeloDasLeituras::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(alunos_.size());
}

int ModeloDasLeituras::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Colunas;
}

QVariant ModeloDasLeituras::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const announcements::LeituraDoAluno& aluno = alunos_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case Aluno:
        if (aluno.aluno.isEmpty())
            return QStringLiteral("(código %1, fora do cadastro)").arg(aluno.codcli);
        return aluno.aluno;
    case Responsavel:
        return aluno.responsavel;
    case Imei:
        return aluno.imei;
    case LidoEm:
        // A row still in the school has reached nobody yet.
        if (!aluno.enviado)
            return QStringLiteral("a enviar");
        return aluno.lido() ? aluno.lidoEm.toString(formatoDaData) : QString();
    case Hora:
        return aluno.lido() ? aluno.hora.toString(formatoDaHora) : QString();
    default:
        return {};
    }
}

QVariant ModeloDasLeituras::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return QString();
    static const QStringList titulos{QStringLiteral("ALUNO"), QStringLiteral("RESPONSÁVEL"), QStringLiteral("IMEI"),
                                     QStringLiteral("LIDO EM"), QStringLiteral("HORA")};
    return titulos.value(section);
}

void BarraDoPercentual::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem fundo(option);
    initStyleOption(&fundo, index);
    const QString texto = fundo.text;
    fundo.text.clear();
    const QWidget* grade = option.widget;
    QStyle* estilo = grade ? grade->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &fundo, painter, grade);

    const int percentual = std::clamp(index.data(Qt::UserRole).toInt(), 0, 100);
    const QRect barra = option.rect.adjusted(3, 3, -4, -3);
    painter->save();
    painter->fillRect(barra, QColor(255, 255, 255));
    QRect cheia = barra;
    cheia.setWidth(barra.width() * percentual / 100);
    painter->fillRect(cheia, QColor(144, 208, 144));
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawRect(barra.adjusted(0, 0, -1, -1));
    painter->setPen(QColor(0, 0, 0));
    painter->drawText(barra, Qt::AlignCenter, texto);
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

} // namespace app
