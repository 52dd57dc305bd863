#pragma once

// Many rows to a statement: what every multi-row write shares (the uploads,
// the memories the jobs keep in the school's database, the cloud's deletes by
// key) and the long IN lists too. A statement grows until it holds a number of
// rows or a number of bytes, whichever comes first, well under the largest
// statement the server takes; in the uploads, a statement the server refuses
// has its rows sent again one by one, so that exactly the refused rows are
// told.

#include "db/Connection.h"
#include "db/Error.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace db {

// How many bytes of rows one statement may carry on this connection: half
// the largest statement the server takes, and never more than 4 MiB.
std::uint64_t batchBytes(Connection& connection);

// Whether the server refused a statement for one of its rows, so that sending
// its rows again one by one can tell which of them it refuses: the line is
// still up, the error is about a row (see aboutOneRow()), and an open
// transaction still stands (a deadlock or a lock that waited too long end
// it, and with it everything sent before). Otherwise the statement was lost,
// or every row would be refused alike, and the job stops with its error.
bool refused(const Connection& connection, const Error& error);

// Rows gathered for the next statement.
template <typename Row>
class Batch {
public:
    Batch(std::size_t maxRows, std::uint64_t maxBytes)
        : maxRows_(maxRows)
        , maxBytes_(maxBytes)
    {
    }

    void add(Row row, std::uint64_t bytes)
    {
        rows_.push_back(std::move(row));
        bytes_ += bytes;
    }
    // Never while empty, whatever the limits: each statement takes a row at
    // least, or the rows would never go.
    bool full() const { return !rows_.empty() && (rows_.size() >= maxRows_ || bytes_ >= maxBytes_); }
    bool empty() const { return rows_.empty(); }
    std::size_t size() const { return rows_.size(); }
    const std::vector<Row>& rows() const { return rows_; }
    // The rows gathered so far; the batch starts again empty.
    std::vector<Row> take()
    {
        bytes_ = 0;
        return std::exchange(rows_, {});
    }

private:
    std::size_t maxRows_;
    std::uint64_t maxBytes_;
    std::vector<Row> rows_;
    std::uint64_t bytes_ = 0;
};

// Rows that are all at hand cut into statements by Batch's rule: each batch
// of at most `maxRows` rows and about `maxBytes` bytes of them (by
// `bytesOf`), handed to `write` in order. The form every job's multi-row
// writes and long IN lists take; rows that come one at a time (read from a
// query as they go) fill a Batch of their own with the same limits.
template <typename Row, typename BytesOf, typename Write>
void forEachBatch(std::vector<Row> rows, std::size_t maxRows, std::uint64_t maxBytes, BytesOf bytesOf, Write write)
{
    Batch<Row> batch(maxRows, maxBytes);
    for (Row& row : rows) {
        const std::uint64_t bytes = bytesOf(row);
        batch.add(std::move(row), bytes);
        if (batch.full())
            write(batch.take());
    }
    if (!batch.empty())
        write(batch.take());
}

// The same for rows that are the texts a statement holds (a tuple of an
// INSERT, a literal of an IN list), on this connection: at most `maxRows` of
// them and batchBytes() of their text to a statement.
void forEachBatch(Connection& connection, const QStringList& parts, std::size_t maxRows,
                  const std::function<void(const QStringList&)>& write);

// Statements of many rows put on the line without waiting for each answer, so
// that the line, the server and this program do not wait for each other: the
// next statement is built and sent while the server runs the one before. A
// statement refused (see refused()) has its rows handed to `oneByOne` once
// every statement sent before it has its answer, unless the transaction
// around them is gone on the server (see Connection::transactionStands()),
// which raises the refusal's error; any other failure raises.
// Statements that answer with rows (an INSERT ... RETURNING) hand them to
// `answered`, in the order sent.
template <typename Row>
class InFlight {
public:
    using OneByOne = std::function<void(const std::vector<Row>&)>;
    using Answered = std::function<void(const ResultSet&)>;

    InFlight(Connection& connection, std::size_t atMost, OneByOne oneByOne, Answered answered = {})
        : connection_(connection)
        , atMost_(atMost)
        , oneByOne_(std::move(oneByOne))
        , answered_(std::move(answered))
    {
    }

    void send(const QString& statement, std::vector<Row> rows)
    {
        connection_.send(statement);
        waiting_.push_back(std::move(rows));
        while (waiting_.size() >= atMost_)
            receive();
    }
    // Waits for every answer.
    void finish()
    {
        while (!waiting_.empty())
            receive();
    }

private:
    // The answer to the oldest statement on the line. Refused rows go again
    // one by one once the statements sent after them have their answers.
    void receive()
    {
        std::vector<std::vector<Row>> refusedRows;
        std::optional<Error> firstRefusal;
        do {
            std::vector<Row> rows = std::move(waiting_.front());
            waiting_.pop_front();
            try {
                if (answered_)
                    answered_(connection_.receive());
                else
                    connection_.finish();
            } catch (const Error& error) {
                if (!refused(connection_, error))
                    throw;
                refusedRows.push_back(std::move(rows));
                if (!firstRefusal)
                    firstRefusal = error;
            }
        } while (!refusedRows.empty() && !waiting_.empty());
        // Whatever its number, an error that ended the transaction took the
        // rows sent before it along: none of the rows is refused on its own.
        if (firstRefusal && connection_.inTransaction() && !connection_.transactionStands())
            throw *firstRefusal;
        for (const std::vector<Row>& rows : refusedRows)
            oneByOne_(rows);
    }

    Connection& connection_;
    std::size_t atMost_;
    OneByOne oneByOne_;
    Answered answered_;
    std::deque<std::vector<Row>> waiting_; // oldest first
};

} // namespace db
