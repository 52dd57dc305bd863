// A connection's transactions: begun at an isolation level of their own,
// committed or undone, and asked whether they still stand on the server.

#include "db/Connection.h"

#include "db/Error.h"

#include <mysql.h>

#include <optional>

namespace db {

namespace {

// Set at the start of every transaction; it goes with the transaction
// however the transaction ends.
const QString transactionStart = QStringLiteral("transaction_start");

} // namespace

void Connection::begin(Isolation isolation)
{
    requireAnswered();
    if (inTransaction_ || brokenTransaction_)
        throw Error(QStringLiteral("Já há uma transação aberta"));
    ensureConnected();
    switch (isolation) {
    case Isolation::ReadCommitted:
        // For the next transaction only: the session keeps its own level.
        send(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        break;
    case Isolation::RepeatableRead:
        send(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        break;
    }
    // Autocommit stays off until the end: should the server give up on the
    // transaction (a deadlock) while statements sent after the one that met
    // it are on their way, they run in a transaction that nobody commits
    // rather than each committing on its own.
    send(QStringLiteral("SET autocommit=0"));
    send(QStringLiteral("START TRANSACTION"));
    send(QStringLiteral("SAVEPOINT ") + transactionStart);
    try {
        while (!unanswered_.empty())
            finish();
    } catch (...) {
        // Whatever of the above took effect must not reach the next job.
        disconnect();
        throw;
    }
    inTransaction_ = true;
}

bool Connection::transactionStands()
{
    if (!inTransaction_)
        return false;
    requireAnswered();
    // Released and set again in one round trip: a transaction the server
    // ended has no savepoint left to release.
    send(QStringLiteral("RELEASE SAVEPOINT ") + transactionStart);
    send(QStringLiteral("SAVEPOINT ") + transactionStart);
    constexpr unsigned noSuchSavepoint = 1305;
    bool stands = true;
    std::optional<Error> failure;
    while (!unanswered_.empty()) {
        try {
            finish();
        } catch (const Error& error) {
            if (error.code() == noSuchSavepoint && stands)
                stands = false;
            else if (!failure)
                failure = error;
        }
    }
    if (failure)
        throw *failure;
    return stands;
}

void Connection::commit()
{
    if (!inTransaction_)
        throw Error(QStringLiteral("Nenhuma transação está aberta"));
    execute(QStringLiteral("COMMIT"));
    inTransaction_ = false;
    restoreAutocommit();
}

void Connection::rollback() noexcept
{
    brokenTransaction_.reset();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (!handle_)
        return;
    // Answers still on their way would be taken for the rollback's: the
    // session goes instead, and the server undoes the transaction with it.
    if (!unanswered_.empty() || mysql_real_query(handle_.get(), "ROLLBACK", 8) != 0) {
        disconnect();
        return;
    }
    restoreAutocommit();
}

void Connection::restoreAutocommit() noexcept
{
    // A session that cannot be set back goes: the next use opens one of the
    // usual kind.
    if (handle_ && mysql_autocommit(handle_.get(), 1) != 0)
        disconnect();
}

} // namespace db
