#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace db {
class Query;
}

namespace app {

// A read-only grid model over a query's whole result. It follows the query:
// opening or closing resets it, a posted row repaints that row, and a move of
// the query's current row is passed on as currentRowChanged and moves the
// row indicator, a mark in the vertical header.
class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ColumnSpec {
        QString field;
        QString title;
    };

    // Every column of the current result, titled with its name.
    explicit QueryTableModel(db::Query& query, QObject* parent = nullptr);
    // Only these columns, with these titles, in this order.
    QueryTableModel(db::Query& query, std::vector<ColumnSpec> columns, QObject* parent = nullptr);
    ~QueryTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    db::Query& query() const { return query_; }
    // The column of the result shown in a column of the grid; -1 if absent.
    int resultColumn(int column) const;
    // The grid column that shows this field; -1 if none does.
    int columnNamed(const QString& field) const;

signals:
    void currentRowChanged(int row);

private:
    void mapColumns();

    db::Query& query_;
    std::vector<ColumnSpec> specs_;
    std::vector<int> mapped_;
    int indicated_ = -1; // the row the indicator marks
};

} // namespace app
