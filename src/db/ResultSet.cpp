/*
 * Turns results of the MySQL client library into column descriptions and cells that can be read by
 * row and column. A result comes either fully stored, with its rows read in place from the
 * library's memory, or as metadata plus cell values gathered elsewhere. Both constructors describe
 * the columns through columnsOf(), and value() hides which source is in use. text() and
 * requiredValue() build on value(), the latter for answers that must be present and not NULL.
 */
#include "db/ResultSet.h"

#include <mysql.h>

namespace db {

namespace {

// TEXT and BLOB columns arrive under the same blob type codes, so both become LongText here and
// columnsOf() separates them by character set. Types not listed, VARCHAR among them, fall to Text.
ColumnKind kindOf(const MYSQL_FIELD& field)
{
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return ColumnKind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return ColumnKind::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return ColumnKind::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return ColumnKind::Date;
    case MYSQL_TYPE_TIME:
        return ColumnKind::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return ColumnKind::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_GEOMETRY:
        return ColumnKind::LongText;
    default:
        return ColumnKind::Text;
    }
}

QString fromLibrary(const char* text, unsigned int length)
{
    // The length is passed on, so the text need not end at a zero byte; a null pointer gives an
    // empty string.
    return text ? QString::fromUtf8(text, length) : QString();
}

std::vector<Column> columnsOf(st_mysql_res* result)
{
    std::vector<Column> columns;
    const unsigned int count = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    columns.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        const MYSQL_FIELD& field = fields[i];
        Column column;
        // name is the alias when the statement gives one, while orgName is the column's real name
        // in its table, which the write statements need. An expression has no real name, so
        // orgName is empty for it.
        column.name = fromLibrary(field.name, field.name_length);
        column.orgName = fromLibrary(field.org_name, field.org_name_length);
        column.table = fromLibrary(field.org_table, field.org_table_length);
        column.database = fromLibrary(field.db, field.db_length);
        column.kind = kindOf(field);
        column.autoIncrement = (field.flags & AUTO_INCREMENT_FLAG) != 0;
        constexpr unsigned int binaryCharset = 63;
        // The kind is tested too because numeric and date columns also report the binary character
        // set.
        column.binary = field.charsetnr == binaryCharset
                     && (column.kind == ColumnKind::Text || column.kind == ColumnKind::LongText);
        columns.push_back(column);
    }
    return columns;
}

} // namespace

void ResultSet::FreeResult::operator()(st_mysql_res* result) const
{
    mysql_free_result(result);
}

ResultSet::ResultSet(st_mysql_res* stored)
    : result_(stored)
{
    // The stored result is complete; it must not reach back into its
    // connection, which may be closed before the result is freed.
    stored->handle = nullptr;

    columns_ = columnsOf(stored);
    const std::size_t count = columns_.size();
    const auto rows = static_cast<std::size_t>(mysql_num_rows(stored));
    rows_.reserve(rows);
    lengths_.reserve(rows * count);
    while (MYSQL_ROW row = mysql_fetch_row(stored)) {
        // The library reuses this array for each row, so the lengths are copied out at once. They
        // are needed because a cell may contain zero bytes.
        const unsigned long* lengths = mysql_fetch_lengths(stored);
        rows_.push_back(row);
        lengths_.insert(lengths_.end(), lengths, lengths + count);
    }
    fetchedRows_ = rows_.size();
}

// values holds the cells row after row, in column order. With 4 columns, 12 values make 3 rows;
// the division drops an incomplete last row.
ResultSet::ResultSet(st_mysql_res* metadata, std::vector<Cell> values)
    : result_(metadata)
    , values_(std::move(values))
{
    metadata->handle = nullptr;
    columns_ = columnsOf(metadata);
    fetchedRows_ = columns_.empty() ? 0 : values_.size() / columns_.size();
}

QString ResultSet::text(std::size_t row, std::size_t column) const
{
    return QString::fromUtf8(value(row, column).value_or(QByteArrayView()));
}

// The returned view points into memory this object holds, so it must not outlive the result. NULL
// gives no value, which keeps it apart from empty text.
std::optional<QByteArrayView> ResultSet::value(std::size_t row, std::size_t column) const
{
    if (row >= fetchedRows_ || column >= columns_.size()) {
        throw Error(QStringLiteral("A resposta do servidor não é a esperada: falta a linha %1, coluna %2"
                                   " (veio %3 linha(s) de %4 coluna(s)).")
                        .arg(row + 1)
                        .arg(column + 1)
                        .arg(fetchedRows_)
                        .arg(columns_.size()));
    }
    // No row pointers means the cells came in values_. A stored result without rows never gets
    // here, since the range check above has already raised.
    if (rows_.empty()) {
        const Cell& held = values_[row * columns_.size() + column];
        if (!held)
            return std::nullopt;
        return QByteArrayView(*held);
    }
    const char* data = rows_[row][column];
    if (!data)
        return std::nullopt;
    // Lengths lie in one flat list: with 3 columns, row 2 and column 1 are at 2 * 3 + 1 = 7.
    return QByteArrayView(data, static_cast<qsizetype>(lengths_[row * columns_.size() + column]));
}

// The error carries code 0, so neither breaksTransaction() nor aboutOneRow() matches it.
Error unexpectedReply(const QString& question, const QString& problem, const QString& statement)
{
    return Error(QStringLiteral("A resposta do servidor não é a esperada ao perguntar %1: %2.").arg(question, problem),
                 0, {}, statement);
}

QByteArray requiredValue(const ResultSet& result, std::size_t row, std::size_t column, const QString& question)
{
    // Checked here although value() checks ranges as well, so that the error can say what was
    // being asked. Positions count from 0 in the code and from 1 in the message.
    if (row >= result.rowCount())
        throw unexpectedReply(question,
                              QStringLiteral("veio %1 linha(s), sem a %2ª").arg(result.rowCount()).arg(row + 1));
    if (column >= result.columns().size()) {
        throw unexpectedReply(
            question, QStringLiteral("veio %1 coluna(s), sem a %2ª").arg(result.columns().size()).arg(column + 1));
    }
    const auto value = result.value(row, column);
    if (!value)
        throw unexpectedReply(question, QStringLiteral("%1 veio NULL").arg(result.columns()[column].name));
    // Returns a copy, so the caller may let go of the result.
    return value->toByteArray();
}

} // namespace db
