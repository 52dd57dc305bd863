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

private:
    QString message_;
    unsigned code_;
    QString sqlState_;
    QString statement_;
};

// Whether the server gave up on the transaction around the statement (a
// deadlock), or on a lock the statement waited for too long: either way the
// transaction can no longer be taken as the sum of its statements.
bool breaksTransaction(const Error& error);

} // namespace db
