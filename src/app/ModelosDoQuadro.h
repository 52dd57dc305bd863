#pragma once

// The "LEITURAS" tab's grids: the announcements of the last days and the
// students of the chosen one, over what announcements::quadroDeLeituras() and
// leiturasDoComunicado() read.

#include "announcements/Quadro.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <vector>

namespace app {

// One row per announcement: COMUNICADO, DATA, HORA, ALUNOS, APARELHOS,
// LIDOS, %, A ENVIAR. The percentage's column also gives the number alone
// (Qt::UserRole), for the bar that draws it.
class ModeloDoQuadro : public QAbstractTableModel {
public:
    enum Coluna { Comunicado, Data, Hora, Alunos, Aparelhos, Lidos, Percentual, Pendentes, Colunas };

    using QAbstractTableModel::QAbstractTableModel;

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

private:
    std::vector<announcements::LinhaDoQuadro> linhas_;
    int indicada_ = -1;
};

// One row per student and device: ALUNO, RESPONSÁVEL, IMEI, LIDO EM, HORA.
class ModeloDasLeituras : public QAbstractTableModel {
public:
    enum Coluna { Aluno, Responsavel, Imei, LidoEm, Hora, Colunas };

    using QAbstractTableModel::QAbstractTableModel;

    void mostrar(std::vector<announcements::LeituraDoAluno> alunos);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<announcements::LeituraDoAluno> alunos_;
};

// The percentage as a small bar, filled as far as it goes, with the number
// over it; and the vertical line the window's grids draw between columns.
class BarraDoPercentual : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace app
