// Sending a query's inserted or edited row to its table.

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Target.h"

namespace db {

using namespace detail;

void Query::postInsert()
{
    const Target target = targetOf(name_, columns());
    QStringList names;
    QStringList placeholders;
    std::vector<Cell> values;
    for (std::size_t i : target.columns) {
        if (!buffer_[i])
            continue; // left to the table's default
        names << quoted(columns()[i].orgName);
        placeholders << QStringLiteral("?");
        values.push_back(buffer_[i]);
    }
    // If all cells are NULL, both lists are empty and the text becomes INSERT INTO t () VALUES (),
    // a row made of defaults.
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(target.qualifiedName(), names.join(QStringLiteral(", ")),
                                       placeholders.join(QStringLiteral(", ")));
    const Connection::Outcome outcome = connection().executeBound(statement, values);

    // Only an auto-increment cell left NULL takes the server's number; a value set by the caller
    // stays. This has to happen before buffer_ is moved away.
    for (std::size_t i : target.columns) {
        if (columns()[i].autoIncrement && !buffer_[i] && outcome.insertId != 0)
            buffer_[i] = QByteArray::number(static_cast<qulonglong>(outcome.insertId));
    }
    // Appended rows are numbered after the fetched ones: with 5 fetched and 1 appended, the new
    // row is physical row 6.
    const std::size_t physical = result_.rowCount() + appended_;
    if (!visible_.empty())
        visible_.push_back(physical);
    written_[physical] = std::move(buffer_);
    ++appended_;
    current_ = recordCount() - 1;
    buffer_.clear();
    eof_ = false;
    state_ = State::Browse;
    notify(Change::RowWritten);
}

void Query::postEdit()
{
    const Target target = targetOf(name_, columns());
    const Row original = rowCopy(current_);
    QStringList assignments;
    std::vector<Cell> values;
    for (std::size_t i : target.columns) {
        // NULL and empty text compare as different, so going from one to the other is sent.
        if (buffer_[i] == original[i])
            continue;
        assignments << quoted(columns()[i].orgName) + QStringLiteral(" = ?");
        values.push_back(buffer_[i]);
    }
    if (assignments.isEmpty()) {
        cancel();
        return;
    }

    Connection& db = connection();
    // The row is sought by its values from before the edit, which are what the table still holds.
    // They are bound after the new values because SET comes before WHERE in the statement.
    const Locator locator = locate(name_, target, columns(), original, db);
    values.insert(values.end(), locator.values.begin(), locator.values.end());
    QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(target.qualifiedName(), assignments.join(QStringLiteral(", ")), locator.condition);
    if (locator.limitToOne)
        statement += QStringLiteral(" LIMIT 1");

    const Connection::Outcome outcome = db.executeBound(statement, values);
    // Checked before written_ changes: if this raises, the result keeps the old row and post()
    // drops the buffer.
    requireMatched(1, outcome.rowsMatched, statement);
    written_[physicalRow(current_)] = std::move(buffer_);
    buffer_.clear();
    state_ = State::Browse;
    notify(Change::RowWritten);
}

void Query::remove()
{
    requireActive();
    // A pending change is discarded here, not posted as first(), next() and setRecNo() do.
    if (state_ == State::Insert || state_ == State::Edit)
        cancel();
    if (recordCount() == 0)
        throw Error(name_ + QStringLiteral(": Cannot perform this operation on an empty dataset"));

    const Target target = targetOf(name_, columns());
    Connection& db = connection();
    const Locator locator = locate(name_, target, columns(), rowCopy(current_), db);
    QString statement = QStringLiteral("DELETE FROM %1 WHERE %2").arg(target.qualifiedName(), locator.condition);
    if (locator.limitToOne)
        statement += QStringLiteral(" LIMIT 1");
    const Connection::Outcome outcome = db.executeBound(statement, locator.values);
    if (outcome.rowsMatched != 1)
        throw Error(QStringLiteral("Delete failed. Found %1 records").arg(outcome.rowsMatched), 0, {}, statement);

    // The first deletion writes out the full row order so that one entry can be removed. With 4
    // rows and current_ at 1, the list goes from 0, 1, 2, 3 to 0, 2, 3, and logical row 1 then
    // means physical row 2. The keys of written_ are physical and need no shift.
    if (visible_.empty()) {
        visible_.resize(recordCount());
        for (std::size_t row = 0; row < visible_.size(); ++row)
            visible_[row] = row;
    }
    visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(current_));
    // current_ otherwise stays put and so means the following row; deleting the last of 4 rows
    // moves it from 3 to 2.
    if (current_ >= visible_.size() && current_ > 0)
        --current_;
    eof_ = visible_.empty();
    notify(Change::Reset);
    notify(Change::Moved);
}

} // namespace db
