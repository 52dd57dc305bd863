/*
 * Holds a statement's result in memory and lets callers walk, read and edit it row by row. Reads
 * of the current row come from buffer_ while an insert or edit is pending; otherwise they go
 * through cell(), which prefers rows saved in written_ over the fetched result_. Callers count
 * logical rows, which physicalRow() maps to physical ones once rows have been deleted. Setters
 * need insert() or edit() first, and post() hands the buffer to postInsert() or postEdit(). A
 * query closed by a lost session keeps that error in lost_ and raises it on later reads and moves.
 */
#include "db/Query.h"

#include "db/Connection.h"
#include "db/Conversion.h"
#include "db/Error.h"

#include <utility>

namespace db {

// Field

const QString& Field::name() const
{
    // The reference points into the result's own column list, so it must not be kept past a close
    // or a reopen.
    return query_->columns()[index_].name;
}

ColumnKind Field::kind() const
{
    return query_->columns()[index_].kind;
}

// Also true when the result is open but has no rows, since there is no current cell then.
bool Field::isNull() const
{
    query_->requireResult();
    return !query_->currentCell(index_).has_value();
}

QString Field::asString() const
{
    query_->requireResult();
    return conversion::toText(kind(), query_->currentCell(index_));
}

std::int64_t Field::asInteger() const
{
    query_->requireResult();
    return conversion::toInteger(kind(), query_->currentCell(index_));
}

QDateTime Field::asDateTime() const
{
    query_->requireResult();
    return conversion::toDateTime(kind(), query_->currentCell(index_));
}

void Field::setAsString(const QString& text)
{
    query_->requireResult();
    query_->requireEditing();
    // Conversion finishes before the cell is touched, so text the column cannot take leaves the
    // buffer as it was.
    query_->setCurrentCell(index_, conversion::fromText(kind(), text));
}

void Field::setAsDateTime(const QDateTime& value)
{
    query_->requireResult();
    query_->requireEditing();
    query_->setCurrentCell(index_, conversion::fromDateTime(kind(), value));
}

void Field::clear()
{
    query_->requireResult();
    query_->requireEditing();
    query_->setCurrentCell(index_, std::nullopt);
}

// Query

Query::Query(QString name, Connection& connection)
    : name_(std::move(name))
    , connection_(&connection)
{
    connection.attach(this);
}

Query::~Query()
{
    // connection_ can be null by now; connection() raises an error in the same case.
    if (connection_)
        connection_->detach(this);
}

Connection& Query::connection() const
{
    if (!connection_)
        throw Error(name_ + QStringLiteral(": a conexão com o banco não existe mais"));
    return *connection_;
}

void Query::clearSql()
{
    close();
    sql_.clear();
}

void Query::addSql(const QString& line)
{
    close();
    sql_.append(line);
}

void Query::setSql(const QStringList& lines)
{
    close();
    sql_ = lines;
}

void Query::open()
{
    if (active())
        return;
    open(connection().query(statement()));
}

void Query::open(ResultSet result)
{
    // Closing first drops any pending edit unsent and, if the query was open, notifies a Reset of
    // its own before the one for the new rows.
    close();
    result_ = std::move(result);
    written_.clear();
    visible_.clear();
    appended_ = 0;
    current_ = 0;
    eof_ = result_.rowCount() == 0;
    state_ = State::Browse;
    lost_.reset();
    notify(Change::Reset);
    // Runs last, when the state, position and rows are all set, so the callback can already read
    // and move.
    if (afterOpen)
        afterOpen(*this);
}

// Being noexcept, this ends the program if an onChange callback throws from the Reset below.
void Query::close() noexcept
{
    lost_.reset();
    const bool wasActive = active();
    state_ = State::Inactive;
    result_ = ResultSet();
    written_.clear();
    visible_.clear();
    appended_ = 0;
    current_ = 0;
    eof_ = true;
    buffer_.clear();
    if (wasActive)
        notify(Change::Reset);
}

void Query::closeLost(const Error& loss) noexcept
{
    const bool wasActive = active();
    // close() clears lost_, so the loss can only be stored after it. A query that was already
    // closed records no loss.
    close();
    if (wasActive)
        lost_.emplace(loss);
}

void Query::throwIfLost() const
{
    if (lost_)
        throw *lost_;
}

void Query::requireActive() const
{
    if (!active())
        throw Error(name_ + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void Query::requireResult() const
{
    throwIfLost();
    requireActive();
}

bool Query::eof() const
{
    throwIfLost();
    return eof_;
}

std::uint64_t Query::execSql()
{
    return connection().execute(statement());
}

void Query::first()
{
    throwIfLost();
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    current_ = 0;
    eof_ = recordCount() == 0;
    notify(Change::Moved);
}

// Going past the last row leaves current_ there and only raises the end flag, without a Moved.
// With 3 rows, two calls reach the third row and the next call makes eof() true.
void Query::next()
{
    throwIfLost();
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    if (current_ + 1 < recordCount()) {
        ++current_;
        notify(Change::Moved);
    } else {
        eof_ = true;
    }
}

void Query::setRecNo(std::size_t recNo)
{
    throwIfLost();
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    // Tested after the post, because posting an insert adds a row and makes it current. Numbers
    // outside 1 to recordCount() are ignored without an error.
    if (recNo == 0 || recNo > recordCount() || recNo == current_ + 1)
        return;
    current_ = recNo - 1;
    eof_ = false;
    notify(Change::Moved);
}

void Query::notify(Change change) const
{
    if (onChange)
        onChange(change);
}

std::size_t Query::recordCount() const
{
    if (!active())
        return 0;
    // With 5 fetched and 2 appended rows this gives 7; after one of them is deleted, visible_
    // holds the remaining 6.
    return visible_.empty() ? result_.rowCount() + appended_ : visible_.size();
}

std::size_t Query::recNo() const
{
    return recordCount() == 0 ? 0 : current_ + 1;
}

Field Query::fieldByName(const QString& name)
{
    return Field(this, indexOf(name));
}

// Case is ignored, and the first column wins when several share a name. A closed query with no
// recorded loss also ends in the "not found" error.
std::size_t Query::indexOf(const QString& name)
{
    throwIfLost();
    if (active()) {
        const auto& all = columns();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
}

QString Query::text(std::size_t row, std::size_t column) const
{
    return conversion::toText(columns()[column].kind, cell(row, column));
}

Cell Query::value(std::size_t row, std::size_t column) const
{
    requireResult();
    if (const auto found = cell(row, column))
        return found->toByteArray();
    return std::nullopt;
}

// Appended rows exist only in written_, and an edited row is held there whole, so one lookup
// settles which source applies. The view points into that storage and ends with it; value() and
// rowCopy() make copies for that reason.
std::optional<QByteArrayView> Query::cell(std::size_t logicalRow, std::size_t column) const
{
    const std::size_t row = physicalRow(logicalRow);
    if (const auto written = written_.find(row); written != written_.end()) {
        const Cell& value = written->second[column];
        return value ? std::optional<QByteArrayView>(*value) : std::nullopt;
    }
    if (row < result_.rowCount())
        return result_.value(row, column);
    return std::nullopt;
}

std::optional<QByteArrayView> Query::currentCell(std::size_t column) const
{
    // Unsent changes show up only through the fields; text() and value() go straight to cell() and
    // still give the stored row.
    if (state_ == State::Edit || state_ == State::Insert) {
        const Cell& value = buffer_[column];
        return value ? std::optional<QByteArrayView>(*value) : std::nullopt;
    }
    if (recordCount() == 0)
        return std::nullopt;
    return cell(current_, column);
}

void Query::setCurrentCell(std::size_t column, Cell value)
{
    buffer_[column] = std::move(value);
}

Row Query::rowCopy(std::size_t row) const
{
    Row copy(columns().size());
    for (std::size_t column = 0; column < copy.size(); ++column) {
        if (const auto value = cell(row, column))
            copy[column] = value->toByteArray();
    }
    return copy;
}

void Query::requireEditing() const
{
    if (state_ != State::Edit && state_ != State::Insert)
        throw Error(name_ + QStringLiteral(": Dataset not in edit or insert mode"));
}

void Query::insert()
{
    requireResult();
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    // Every cell starts as NULL, and postInsert() leaves NULL cells out of the statement. current_
    // does not move until the row is posted.
    buffer_.assign(columns().size(), std::nullopt);
    state_ = State::Insert;
}

void Query::edit()
{
    requireResult();
    // During an insert this keeps the new row in the buffer and stays in Insert.
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    if (recordCount() == 0)
        throw Error(name_ + QStringLiteral(": Cannot edit an empty dataset"));
    buffer_ = rowCopy(current_);
    state_ = State::Edit;
}

void Query::cancel()
{
    if (state_ == State::Edit || state_ == State::Insert)
        state_ = State::Browse;
    buffer_.clear();
}

void Query::post()
{
    try {
        switch (state_) {
        case State::Insert:
            postInsert();
            break;
        case State::Edit:
            postEdit();
            break;
        case State::Inactive:
        case State::Browse:
            // Nothing is pending in these two states, so this call raises.
            requireEditing();
        }
    } catch (...) {
        // A row the database refused is dropped with its error. Left in
        // place, the next insert, edit or move would send it again.
        if (state_ == State::Insert || state_ == State::Edit)
            cancel();
        // Both post methods return to Browse before they notify, so an error thrown by an onChange
        // callback skips the cancel: the row is already stored and stays in written_.
        throw;
    }
}

} // namespace db
