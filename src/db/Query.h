#pragma once

#include "db/Column.h"
#include "db/Error.h"
#include "db/ResultSet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace db {

class Connection;
class Query;

// One column of a query's current row.
class Field {
public:
    const QString& name() const;
    ColumnKind kind() const;
    bool isNull() const;

    // NULL gives the empty text; dates, times and numbers take the regional
    // forms of text::RegionalFormats::current().
    QString asString() const;
    // NULL gives 0.
    std::int64_t asInteger() const;
    // NULL gives 30 December 1899. The value is a wall-clock date and time.
    QDateTime asDateTime() const;

    // Converts the text into the column's own type from the regional forms.
    // The empty text makes a non-text column NULL.
    void setAsString(const QString& text);
    void setAsDateTime(const QDateTime& value);
    void clear();

private:
    friend class Query;
    Field(Query* query, std::size_t index)
        : query_(query)
        , index_(index)
    {
    }
    Query* query_;
    std::size_t index_;
};

// A statement on a connection and, once open, its whole result, walked one
// current row at a time. Rows are appended with insert() and changed with
// edit(); post() sends the change to the table of the first selected column.
class Query {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Query(QString name, Connection& connection);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& name() const { return name_; }
    Connection& connection() const;

    // The statement as lines, sent joined by line breaks. Changing it closes
    // the query.
    const QStringList& sql() const { return sql_; }
    void clearSql();
    void addSql(const QString& line);
    void setSql(const QStringList& lines);
    QString statement() const { return sql_.join(QLatin1Char('\n')); }

    // Runs the statement, fetches the whole result and stands on its first
    // row. Does nothing when the query is open already.
    void open();
    // Opens on the result its statement gave when it was sent ahead
    // (Connection::send() and receive()), as open() would have.
    void open(ResultSet result);
    void close() noexcept;
    // Runs the statement as one that returns no rows; returns the rows it matched.
    std::uint64_t execSql();
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // Moving on, asking for the end and reading fields raise the connection's
    // error while the query stands closed because its session was lost: a
    // job walking it must not take that for the end of its data.
    void first();
    void next();
    bool eof() const;
    std::size_t recordCount() const;
    // The current row's number, from 1; 0 when there is none.
    std::size_t recNo() const;

    Field fieldByName(const QString& name);
    // The position of a column in the result, found as fieldByName finds it.
    std::size_t indexOf(const QString& name);
    const std::vector<Column>& columns() const { return result_.columns(); }
    // The text of any cell, for grids that show the whole result.
    QString text(std::size_t row, std::size_t column) const;
    // Any cell as the server wrote it (rows from 0), changes made through
    // this query included.
    Cell value(std::size_t row, std::size_t column) const;

    void insert();
    void edit();
    void post();
    void cancel();
    // Deletes the current row from its table and from the result.
    void remove();

    // Many rows at once, for jobs that would otherwise pay one round trip
    // per row. Each row is laid out like the query's columns; a NULL cell
    // takes the table's default, as with insert() and post(). One INSERT for
    // all of them: either every row is stored or none. The rows are not added
    // to the result.
    void appendRows(const std::vector<Row>& rows);
    // Sets one column to the same text in these rows (numbers from 1), with
    // one UPDATE where the table's key is a single column; raises "Update
    // failed. Found %d records" unless every row was found.
    void setInRows(const std::vector<std::size_t>& recNos, const QString& column, const QString& text);

    // Makes the row with this number (from 1) current.
    void setRecNo(std::size_t recNo);

    // Called after every successful open.
    std::function<void(Query&)> afterOpen;

    // Tells a view what happened, so that it can follow the query.
    enum class Change { Reset, RowWritten, Moved };
    std::function<void(Change)> onChange;

private:
    friend class Field;
    friend class Connection;

    std::size_t physicalRow(std::size_t row) const { return visible_.empty() ? row : visible_[row]; }
    std::optional<QByteArrayView> cell(std::size_t row, std::size_t column) const;
    std::optional<QByteArrayView> currentCell(std::size_t column) const;
    void setCurrentCell(std::size_t column, Cell value);
    Row rowCopy(std::size_t row) const;
    void requireEditing() const;
    void throwIfLost() const;
    // Raises "Cannot perform this operation on a closed dataset" unless open.
    void requireActive() const;
    // The same, after raising the loss of a query its lost session closed.
    void requireResult() const;
    void closeLost(const Error& loss) noexcept;
    void postInsert();
    void postEdit();
    void notify(Change change) const;

    QString name_;
    Connection* connection_;
    QStringList sql_;
    State state_ = State::Inactive;
    ResultSet result_;
    // Rows written through this query since it opened: changed rows of the
    // result by their number, and appended rows past its end.
    std::map<std::size_t, Row> written_;
    std::size_t appended_ = 0;
    // Once a row is deleted: the rows still shown, in order. Empty while
    // every row is.
    std::vector<std::size_t> visible_;
    std::size_t current_ = 0;
    bool eof_ = true;
    Row buffer_; // the row being edited or inserted
    // Why the query stands closed, when a lost session closed it.
    std::optional<Error> lost_;
};

} // namespace db
