#pragma once

#include "db/Column.h"
#include "db/Error.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

struct st_mysql_res;

namespace db {

// A whole result as the client library fetched it. The values stay in the
// library's own buffer; this keeps only a pointer and a length per value, so
// a large extraction costs little more than its data.
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(st_mysql_res* stored);
    // The rows of a prepared statement, fetched as text: the columns as
    // `metadata` describes them, the values row after row.
    ResultSet(st_mysql_res* metadata, std::vector<Cell> values);

    const std::vector<Column>& columns() const { return columns_; }
    std::size_t rowCount() const { return fetchedRows_; }
    // The value at a row and a column, nothing for a NULL. A row or a column
    // the result does not have raises an Error: the server's reply is not
    // what the caller asked for.
    std::optional<QByteArrayView> value(std::size_t row, std::size_t column) const;
    // The same as text (UTF-8, as the connection talks), empty for a NULL.
    QString text(std::size_t row, std::size_t column) const;

private:
    struct FreeResult {
        void operator()(st_mysql_res* result) const;
    };
    std::unique_ptr<st_mysql_res, FreeResult> result_;
    std::vector<Column> columns_;
    std::vector<char**> rows_;
    std::vector<unsigned long> lengths_;
    std::vector<Cell> values_; // a prepared statement's rows, held here
    std::size_t fetchedRows_ = 0;
};

// The error for a reply of the server that the layer cannot use: `question`
// says what was asked ("pelas colunas da tabela escola.notas"), `problem`
// what the reply lacks.
Error unexpectedReply(const QString& question, const QString& problem, const QString& statement = {});

// A value that `question` cannot do without: a missing row or column, or a
// NULL, raises unexpectedReply().
QByteArray requiredValue(const ResultSet& result, std::size_t row, std::size_t column, const QString& question);

} // namespace db
