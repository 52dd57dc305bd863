#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// The one exception of the data access layer. It carries the server's own
// message (or the layer's), the server's error number and SQLSTATE when there
// are any, and the statement that failed when there is one.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, unsigned code = 0, QString sqlState = {}, QString statement = {});

    QString message() const { return message_; }
    unsigned code() const { return code_; }
    QString sqlState() const { return sqlState_; }
    QString statement() const { return statement_; }
    // For a failure to connect: the server, port, database and user tried,
    // never the password; empty otherwise.
    QString target() const { return target_; }
    void setTarget(const QString& target) { target_ = target; }

private:
    QString message_;
    unsigned code_;
    QString sqlState_;
    QString statement_;
    QString target_;
};

// Whether the server gave up on the transaction around the statement (a
// deadlock), or on a lock the statement waited for too long: either way the
// transaction can no longer be taken as the sum of its statements.
bool breaksTransaction(const Error& error);

// Whether the server refused a statement for what one of its rows holds: a
// NULL or a value its column cannot take, a key already there or one missing,
// a trigger's or a check's refusal. The same statement without that row
// would have gone in, so its rows sent one by one tell which it was. Every
// other error (a right the user lacks, a server that takes no writes, a lock
// or a deadlock, the session or the server going away) would turn every row
// down alike: it is the job's failure, never a list of refused rows.
bool aboutOneRow(const Error& error);

} // namespace db
