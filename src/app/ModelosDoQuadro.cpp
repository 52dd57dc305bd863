/*
 * Feeds the grids of announcements, students and classes, and draws the percentage bar. In each
 * model mostrar() replaces the rows inside a reset and then applies the last sort again, while
 * sort() remembers the column and order before sorting. Both go through ordenar(), which takes the
 * new order from ordemDas() and has trocarPersistentes() move the view's indexes along. Sorting
 * uses the raw values of the chave functions, not the text that data() gives to the view, so a new
 * column needs its case in both.
 */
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

// A missing time counts as midnight, so that an announcement with only a date still sorts within
// its day; without a date there is no moment at all.
QDateTime quando(const QDate& data, const QTime& hora)
{
    return data.isValid() ? QDateTime(data, hora.isValid() ? hora : QTime(0, 0)) : QDateTime();
}

// Dates carry their hour, so the DATA column also orders the announcements of one day. Counts and
// the percentage stay numbers: 9 comes before 10, which their text would reverse. The default case
// is Pendentes, the one column not named above it.
QVariant chaveDoQuadro(const announcements::LinhaDoQuadro& linha, int coluna)
{
    switch (coluna) {
    case ModeloDoQuadro::Comunicado:
        return linha.texto;
    case ModeloDoQuadro::Data:
        return quando(linha.data, linha.hora);
    case ModeloDoQuadro::Hora:
        return linha.hora;
    case ModeloDoQuadro::Alunos:
        return linha.alunos;
    case ModeloDoQuadro::Aparelhos:
        return linha.aparelhos;
    case ModeloDoQuadro::Lidos:
        return linha.lidos;
    case ModeloDoQuadro::Percentual:
        return linha.percentual();
    default:
        return linha.pendentes;
    }
}

// An unread row gives a null date and a null time, which keeps the unread together whatever their
// fields hold. A student without a name sorts by that empty name, not by the text in brackets that
// data() shows.
QVariant chaveDaLeitura(const announcements::LeituraDoAluno& aluno, int coluna)
{
    switch (coluna) {
    case ModeloDasLeituras::Aluno:
        return aluno.aluno;
    case ModeloDasLeituras::Responsavel:
        return aluno.responsavel;
    case ModeloDasLeituras::Imei:
        return aluno.imei;
    case ModeloDasLeituras::LidoEm:
        return aluno.lido() ? quando(aluno.lidoEm, aluno.hora) : QDateTime();
    default:
        return aluno.lido() ? aluno.hora : QTime();
    }
}

// As in the other two, the last column falls to the default, here the percentage as a number.
QVariant chaveDaTurma(const announcements::ResumoDaTurma& turma, int coluna)
{
    switch (coluna) {
    case ModeloDasTurmas::Turma:
        return turma.turma;
    case ModeloDasTurmas::Alunos:
        return turma.alunos;
    case ModeloDasTurmas::Responsaveis:
        return turma.responsaveis;
    case ModeloDasTurmas::Lidos:
        return turma.lidos;
    default:
        return turma.percentual();
    }
}

} // namespace

// Returns old positions in their new order: the keys 30, 10, 20 sorted ascending give 1, 2, 0. The
// rows themselves are not touched; ordenar() moves them afterwards.
std::vector<std::size_t> ModeloOrdenavel::ordemDas(std::size_t linhas,
                                                   const std::function<QVariant(std::size_t)>& chave,
                                                   Qt::SortOrder ordem) const
{
    // Each key is worked out once per row, not again at every comparison.
    std::vector<QVariant> chaves;
    chaves.reserve(linhas);
    for (std::size_t i = 0; i < linhas; ++i)
        chaves.push_back(chave(i));
    std::vector<std::size_t> nova(linhas);
    for (std::size_t i = 0; i < linhas; ++i)
        nova[i] = i;
    const auto compara = [&](std::size_t a, std::size_t b) {
        const QVariant& x = chaves[a];
        const QVariant& y = chaves[b];
        // Names follow the locale's alphabet, accents included, where QVariant would compare plain
        // character codes. Testing one side is enough, since a column yields a single type of key.
        if (x.typeId() == QMetaType::QString)
            return QString::localeAwareCompare(x.toString(), y.toString());
        // Keys that cannot be ordered count as equal, and the stable sort then leaves them in
        // their previous order.
        const QPartialOrdering ordenados = QVariant::compare(x, y);
        if (ordenados == QPartialOrdering::Less)
            return -1;
        return ordenados == QPartialOrdering::Greater ? 1 : 0;
    };
    // Descending turns the test round instead of reversing the finished list, so rows with equal
    // keys keep their earlier order in both directions. That lets a sort by one column refine an
    // earlier sort by another.
    std::stable_sort(nova.begin(), nova.end(), [&](std::size_t a, std::size_t b) {
        return ordem == Qt::AscendingOrder ? compara(a, b) < 0 : compara(a, b) > 0;
    });
    return nova;
}

// Inverts the order it receives: from 1, 2, 0 it makes 2, 0, 1, meaning that old row 0 is now row
// 2. It must run between the two layout signals of ordenar(), after the rows have moved, or the
// view's current row would point at another record.
void ModeloOrdenavel::trocarPersistentes(const std::vector<std::size_t>& ordem)
{
    std::vector<int> ondeFoi(ordem.size());
    for (std::size_t nova = 0; nova < ordem.size(); ++nova)
        ondeFoi[ordem[nova]] = static_cast<int>(nova);
    for (const QModelIndex& antigo : persistentIndexList()) {
        if (antigo.row() >= 0 && static_cast<std::size_t>(antigo.row()) < ondeFoi.size())
            changePersistentIndex(antigo, index(ondeFoi[static_cast<std::size_t>(antigo.row())], antigo.column()));
    }
}

// The reset makes the view drop its current row, so the mark goes as well; the caller chooses a
// row again and indicar() restores it. Until a title has been clicked coluna_ is -1 and the rows
// stay as read.
void ModeloDoQuadro::mostrar(std::vector<announcements::LinhaDoQuadro> linhas)
{
    beginResetModel();
    linhas_ = std::move(linhas);
    indicada_ = -1;
    endResetModel();
    ordenar(linhas_, coluna_, ordem_, chaveDoQuadro);
}

void ModeloDoQuadro::sort(int column, Qt::SortOrder order)
{
    coluna_ = column;
    ordem_ = order;
    const int indicada = indicada_;
    // The mark is a plain row number, which trocarPersistentes() does not move. The marked
    // announcement is therefore remembered by its date and key, and looked up again once the rows
    // are in their new places.
    const QString antes = indicada >= 0 && indicada < rowCount()
                            ? linhas_[static_cast<std::size_t>(indicada)].data.toString(Qt::ISODate)
                                  + QString::fromLatin1(
                                      linhas_[static_cast<std::size_t>(indicada)].chave.value_or(QByteArray()))
                            : QString();
    ordenar(linhas_, coluna_, ordem_, chaveDoQuadro);
    indicada_ = -1;
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        if (!antes.isEmpty()
            && linhas_[i].data.toString(Qt::ISODate) + QString::fromLatin1(linhas_[i].chave.value_or(QByteArray()))
                   == antes)
            indicada_ = static_cast<int>(i);
    }
    // Any row may have gained or lost the mark, so the whole vertical header is announced as
    // changed.
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void ModeloDoQuadro::indicar(int linha)
{
    const int antes = indicada_;
    indicada_ = linha;
    // Both the row losing the mark and the one gaining it need repainting. Either can be -1, or
    // beyond the end after the list shrank, and is then skipped.
    for (int mudou : {antes, linha}) {
        if (mudou >= 0 && mudou < rowCount())
            emit headerDataChanged(Qt::Vertical, mudou, mudou);
    }
}

// Compares only date and key, not the counts, so an announcement is found again after a reread
// even if more guardians have read it since.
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
    // A table has no child rows, so any valid parent gets zero; the other models answer likewise.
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
        // Relies on the enum's order: everything from Alunos onwards is a number and goes to the
        // right.
        if (index.column() >= Alunos)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::ToolTipRole && index.column() == Comunicado)
        return dicaDoTexto(linha.texto);
    // BarraDoPercentual takes the bar's length from this number and its caption from the display
    // text.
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
    // The titles must follow the order of the Coluna enum; value() gives an empty string for a
    // section outside the list.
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
    // The chosen sort is kept from one announcement to the next, as coluna_ and ordem_ outlive the
    // rows.
    ordenar(alunos_, coluna_, ordem_, chaveDaLeitura);
}

void ModeloDasLeituras::sort(int column, Qt::SortOrder order)
{
    coluna_ = column;
    ordem_ = order;
    ordenar(alunos_, coluna_, ordem_, chaveDaLeitura);
}

void ModeloDasTurmas::mostrar(std::vector<announcements::ResumoDaTurma> turmas)
{
    beginResetModel();
    turmas_ = std::move(turmas);
    endResetModel();
    ordenar(turmas_, coluna_, ordem_, chaveDaTurma);
}

void ModeloDasTurmas::sort(int column, Qt::SortOrder order)
{
    coluna_ = column;
    ordem_ = order;
    ordenar(turmas_, coluna_, ordem_, chaveDaTurma);
}

int ModeloDasTurmas::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(turmas_.size());
}

int ModeloDasTurmas::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Colunas;
}

QVariant ModeloDasTurmas::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const announcements::ResumoDaTurma& turma = turmas_[static_cast<std::size_t>(index.row())];
    // The class name is the one text column here; the rest are figures.
    if (role == Qt::TextAlignmentRole && index.column() != Turma)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == Turma)
        return dicaDoTexto(turma.turma);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Turma:
        return turma.turma.simplified();
    case Alunos:
        return turma.alunos;
    case Responsaveis:
        return turma.responsaveis;
    case Lidos:
        return turma.lidos;
    case Percentual:
        return announcements::textoDoPercentual(turma.percentual());
    default:
        return {};
    }
}

QVariant ModeloDasTurmas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return QString();
    static const QStringList titulos{QStringLiteral("TURMA"), QStringLiteral("ALUNOS"), QStringLiteral("RESPONSÁVEIS"),
                                     QStringLiteral("LIDOS"), QStringLiteral("%")};
    return titulos.value(section);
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
        // A row whose student has no name is still shown, with its code in place of the name, so
        // that it can be traced.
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

// Draws in layers: the cell as the style would, without its text, then the bar, then the text over
// both. This keeps the style's selection background around the bar.
void BarraDoPercentual::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem fundo(option);
    initStyleOption(&fundo, index);
    const QString texto = fundo.text;
    fundo.text.clear();
    const QWidget* grade = option.widget;
    // The option may come without a widget, in which case the application's style draws the cell.
    QStyle* estilo = grade ? grade->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &fundo, painter, grade);

    // Keeps the filled part inside the frame whatever the model returns; an index with no number
    // counts as 0.
    const int percentual = std::clamp(index.data(Qt::UserRole).toInt(), 0, 100);
    // The margins take 7 pixels of the width, so a 64-pixel cell has a 57-pixel bar, and 50% fills
    // 57 * 50 / 100 = 28 of it. The wider right margin leaves room for the column line drawn last.
    const QRect barra = option.rect.adjusted(3, 3, -4, -3);
    painter->save();
    painter->fillRect(barra, QColor(255, 255, 255));
    QRect cheia = barra;
    cheia.setWidth(barra.width() * percentual / 100);
    painter->fillRect(cheia, QColor(144, 208, 144));
    painter->setPen(option.palette.color(QPalette::Mid));
    // A one-pixel pen outlines one pixel beyond the rectangle's size, hence the -1 to keep the
    // frame on the bar's own edge.
    painter->drawRect(barra.adjusted(0, 0, -1, -1));
    painter->setPen(QColor(0, 0, 0));
    painter->drawText(barra, Qt::AlignCenter, texto);
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

} // namespace app
