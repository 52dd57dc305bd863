#pragma once

#include "db/Column.h"
#include "db/ConnectionSettings.h"
#include "db/Error.h"
#include "db/Literal.h"
#include "db/ResultSet.h"
#include "db/Schema.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct st_mysql;

namespace db {

class Query;

// One connection to a MySQL or MariaDB server. It talks utf8mb4, commits
// every statement on its own unless a transaction is open, and raises
// db::Error on every failure.
//
// Queries attach themselves to their connection; disconnecting closes them,
// as their results belong to the session that produced them.
class Connection {
public:
    explicit Connection(QString name = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }
    ConnectionSettings& settings() { return settings_; }
    const ConnectionSettings& settings() const { return settings_; }

    void connect();
    void disconnect() noexcept;
    bool connected() const { return handle_ != nullptr; }
    // Connects with the current settings unless connected already.
    void ensureConnected();

    // Runs a statement that returns rows and fetches all of them.
    ResultSet query(const QString& statement);
    // Runs a statement without rows; returns the rows it matched.
    std::uint64_t execute(const QString& statement);

    // Statements put on the line without waiting for their answers, so that
    // the next one can be built, and sent, while the server runs this one.
    // The server answers them in order: finish() waits for the answer to the
    // oldest, raises its error and returns the rows it matched as execute()
    // would, receive() also returns
    // its rows as query() would; the others still wait for theirs. Until every
    // answer is in, nothing but send(), finish(), receive() and escape() may
    // use the connection.
    void send(const QString& statement);
    std::uint64_t finish();
    ResultSet receive();
    std::size_t unanswered() const { return unanswered_.size(); }

    struct Outcome {
        std::uint64_t rowsMatched = 0;
        std::uint64_t insertId = 0;
    };
    // Runs one statement whose "?" placeholders take these values, sent as
    // bound parameters (never pasted into the text).
    Outcome executeBound(const QString& statement, const std::vector<Cell>& parameters);
    // The same for a statement that returns rows: all of them, fetched.
    ResultSet queryBound(const QString& statement, const std::vector<Cell>& parameters);

    // Escapes text for use between apostrophes in a statement, in the
    // connection's character set (connecting first if need be).
    QString escape(const QString& text);
    // A value as a string literal of this connection's statements (see
    // db::literal()); NULL for no value.
    QString literal(const QString& value);
    QString literal(const std::optional<QString>& value);
    // escape() as a function, for the statement builders that take one.
    Escape escaper();

    // What the server says of its tables and limits, asked once per session.
    Schema& schema() { return schema_; }

    // A transaction, at this isolation level for it alone: once it ends the
    // session is back at its own level, committing each statement on its own
    // (autocommit is off meanwhile). A session lost inside it is not opened
    // again on its own (the rest of the transaction would commit statement by
    // statement): until rollback(), every statement raises the loss.
    enum class Isolation { ReadCommitted, RepeatableRead };
    void begin(Isolation isolation);
    void commit();
    // Undoes the open transaction, if any. Never raises: a session that cannot
    // even do this is closed, and the server undoes what it had open.
    void rollback() noexcept;
    bool inTransaction() const { return inTransaction_; }
    // Whether the open transaction still stands on the server. The server
    // may have given up on all of it while this session goes on (a deadlock,
    // a cluster node that drops it, each with a number of its own): the
    // statements after that point then run in a transaction of their own.
    // Asks the server, once every answer is in.
    bool transactionStands();

    // Runs before every attempt to connect; may raise to refuse it (settings
    // that cannot work, for example).
    std::function<void()> beforeConnect;
    // Runs after every successful connect, on the new session.
    std::function<void(Connection&)> afterConnect;

private:
    friend class Query;
    void attach(Query* query);
    void detach(Query* query);

    [[noreturn]] void fail(const QString& statement);
    // Whether an error number means the server dropped the session.
    static bool sessionLost(unsigned code);
    // Prepares the statement, binds the parameters, runs it and hands the
    // library's statement to `use`, with a way to raise its error.
    template <typename Use>
    auto runBound(const QString& statement, const std::vector<Cell>& parameters, Use use);
    // Reads and drops the rows a statement answered with, if any; true when
    // there were some.
    bool dropRows(const QString& statement);
    // The rows the statement just run answered with.
    ResultSet storeRows(const QString& statement);
    // Waits for the answer to the oldest statement sent; returns that statement.
    QString awaitAnswer();
    void requireAnswered() const;
    void restoreAutocommit() noexcept;
    // The server dropped the session: its queries are closed as lost.
    void dropSession(const Error& loss) noexcept;
    void forgetSession() noexcept;
    // A session on the first server of the list that takes one.
    void openFirstServer();

    struct CloseHandle {
        void operator()(st_mysql* handle) const;
    };

    QString name_;
    ConnectionSettings settings_;
    std::unique_ptr<st_mysql, CloseHandle> handle_;
    std::vector<Query*> queries_;
    Schema schema_;
    bool inTransaction_ = false;
    std::deque<QString> unanswered_; // sent, oldest first

    // Why the open transaction can go no further, once its session is gone.
    std::optional<Error> brokenTransaction_;
};

} // namespace db
