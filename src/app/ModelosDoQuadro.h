#pragma once

// The "LEITURAS" tab's grids: the announcements of the last days and the
// students of the chosen one, over what announcements::quadroDeLeituras() and
// leiturasDoComunicado() read.

#include "announcements/NaoLeram.h"
#include "announcements/Quadro.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace app {

// A grid's model that a click on a column's title sorts, stably, keeping the
// rows the view holds (its current one) where they went.
class ModeloOrdenavel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Puts `linhas` in the order of `chave(linha, coluna)`; a column -1
    // leaves them as they are.
    template <typename Linha, typename Chave>
    void ordenar(std::vector<Linha>& linhas, int coluna, Qt::SortOrder ordem, Chave chave);
    // The new order, as old positions; what ordenar() does once it has it.
    std::vector<std::size_t> ordemDas(std::size_t linhas, const std::function<QVariant(std::size_t)>& chave,
                                      Qt::SortOrder ordem) const;
    void trocarPersistentes(const std::vector<std::size_t>& ordem);
};

template <typename Linha, typename Chave>
void ModeloOrdenavel::ordenar(std::vector<Linha>& linhas, int coluna, Qt::SortOrder ordem, Chave chave)
{
    if (coluna < 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<std::size_t> nova = ordemDas(
        linhas.size(), [&](std::size_t i) { return chave(linhas[i], coluna); }, ordem);
    std::vector<Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    for (const std::size_t antiga : nova)
        ordenadas.push_back(std::move(linhas[antiga]));
    linhas = std::move(ordenadas);
    trocarPersistentes(nova);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// One row per announcement: COMUNICADO, DATA, HORA, ALUNOS, APARELHOS,
// LIDOS, %, A ENVIAR. The percentage's column also gives the number alone
// (Qt::UserRole), for the bar that draws it.
class ModeloDoQuadro : public ModeloOrdenavel {
public:
    enum Coluna { Comunicado, Data, Hora, Alunos, Aparelhos, Lidos, Percentual, Pendentes, Colunas };

    using ModeloOrdenavel::ModeloOrdenavel;

    void mostrar(std::vector<announcements::LinhaDoQuadro> linhas);
    const std::vector<announcements::LinhaDoQuadro>& linhas() const { return linhas_; }
    // The row of the announcement of this date and text; -1 when gone.
    int linhaDe(const announcements::LinhaDoQuadro& linha) const;
    // Marks the grid's current row in the vertical header, as the window's
    // other grids do.
    void indicar(int linha);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // By a column's values, the current row kept; -1: as read.
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<announcements::LinhaDoQuadro> linhas_;
    int coluna_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
    int indicada_ = -1;
};

// One row per student and device: ALUNO, RESPONSÁVEL, IMEI, LIDO EM, HORA.
class ModeloDasLeituras : public ModeloOrdenavel {
public:
    enum Coluna { Aluno, Responsavel, Imei, LidoEm, Hora, Colunas };

    using ModeloOrdenavel::ModeloOrdenavel;

    void mostrar(std::vector<announcements::LeituraDoAluno> alunos);
    // In the grid's order.
    const std::vector<announcements::LeituraDoAluno>& alunos() const { return alunos_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<announcements::LeituraDoAluno> alunos_;
    int coluna_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
};

// One row per class: TURMA, ALUNOS, RESPONSÁVEIS, LIDOS, %.
class ModeloDasTurmas : public ModeloOrdenavel {
public:
    enum Coluna { Turma, Alunos, Responsaveis, Lidos, Percentual, Colunas };

    using ModeloOrdenavel::ModeloOrdenavel;

    void mostrar(std::vector<announcements::ResumoDaTurma> turmas);
    const std::vector<announcements::ResumoDaTurma>& turmas() const { return turmas_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<announcements::ResumoDaTurma> turmas_;
    int coluna_ = -1;
    Qt::SortOrder ordem_ = Qt::AscendingOrder;
};

// The percentage as a small bar, filled as far as it goes, with the number
// over it; and the vertical line the window's grids draw between columns.
class BarraDoPercentual : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace app
