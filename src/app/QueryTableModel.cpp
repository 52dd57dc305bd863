/*
 * Presents the rows held by a db::Query as a Qt table without copying them: data() reads through
 * to the query on each call. mapped_ ties grid columns to result columns and is rebuilt on each
 * Reset, while specs_ stays as given. The query reports its changes through onChange, whose
 * handler turns them into model signals; currentRowChanged then moves the indicator by way of
 * indicated_. The query must outlive the model, whose destructor still writes to it.
 */
#include "app/QueryTableModel.h"

#include "db/Query.h"

namespace app {

QueryTableModel::QueryTableModel(db::Query& query, QObject* parent)
    : QueryTableModel(query, {}, parent)
{
}

QueryTableModel::QueryTableModel(db::Query& query, std::vector<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , query_(query)
    , specs_(std::move(columns))
{
    mapColumns();
    query_.onChange = [this](db::Query::Change change) {
        switch (change) {
        case db::Query::Change::Reset:
            // The columns are mapped again between begin and end, because views ask for the new
            // counts and headers as soon as endResetModel() signals.
            beginResetModel();
            mapColumns();
            endResetModel();
            break;
        case db::Query::Change::RowWritten: {
            const int row = static_cast<int>(query_.recNo()) - 1;
            if (row >= rowCount()) {
                // An appended row.
                beginResetModel();
                endResetModel();
            } else if (row >= 0) {
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
            emit currentRowChanged(row);
            break;
        }
        case db::Query::Change::Moved:
            emit currentRowChanged(static_cast<int>(query_.recNo()) - 1);
            break;
        }
    };
    // The row indicator follows the current row.
    connect(this, &QueryTableModel::currentRowChanged, this, [this](int row) {
        const int before = indicated_;
        indicated_ = row;
        // Both the row that loses the mark and the one that gains it need repainting. Either may
        // be -1, or past the end once the result has shrunk.
        for (int changed : {before, row}) {
            if (changed >= 0 && changed < rowCount())
                emit headerDataChanged(Qt::Vertical, changed, changed);
        }
    });
    // Views read every header again after a reset, so the new row is only recorded here and no
    // headerDataChanged is sent.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { indicated_ = static_cast<int>(query_.recNo()) - 1; });
}

QueryTableModel::~QueryTableModel()
{
    // The handler captured this, so it must not stay in the query once the model is gone.
    query_.onChange = nullptr;
}

void QueryTableModel::mapColumns()
{
    mapped_.clear();
    const auto& columns = query_.columns();
    if (specs_.empty()) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            mapped_.push_back(static_cast<int>(i));
        return;
    }
    for (const ColumnSpec& spec : specs_) {
        int found = -1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(spec.field, Qt::CaseInsensitive) == 0) {
                found = static_cast<int>(i);
                break;
            }
        }
        // A field missing from the result still takes a place, as -1, so that mapped_ keeps step
        // with specs_. With specs turma, nome over a result of nome, turma, mapped_ is 1, 0.
        mapped_.push_back(found);
    }
}

int QueryTableModel::resultColumn(int column) const
{
    return column >= 0 && column < static_cast<int>(mapped_.size()) ? mapped_[static_cast<std::size_t>(column)] : -1;
}

int QueryTableModel::columnNamed(const QString& field) const
{
    const auto& columns = query_.columns();
    for (int column = 0; column < columnCount(); ++column) {
        const int result = resultColumn(column);
        if (result >= 0 && columns[static_cast<std::size_t>(result)].name.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(query_.recordCount());
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return specs_.empty() ? static_cast<int>(mapped_.size()) : static_cast<int>(specs_.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int column = resultColumn(index.column());
    if (column < 0)
        return {};
    return query_.text(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(column));
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The mark is worked out from the query itself; indicated_ only serves to know which old row
    // to repaint.
    if (orientation == Qt::Vertical)
        return section == static_cast<int>(query_.recNo()) - 1 ? QStringLiteral("\u25B6") : QString();
    if (!specs_.empty())
        return section < static_cast<int>(specs_.size()) ? specs_[static_cast<std::size_t>(section)].title : QVariant();
    const int column = resultColumn(section);
    return column < 0 ? QVariant() : query_.columns()[static_cast<std::size_t>(column)].name;
}

} // namespace app
