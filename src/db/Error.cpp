#include "db/Error.h"

#include <utility>

namespace db {

Error::Error(const QString& message, unsigned code, QString sqlState, QString statement)
    : std::runtime_error(message.toStdString())
    , message_(message)
    , code_(code)
    , sqlState_(std::move(sqlState))
    , statement_(std::move(statement))
{
}

bool breaksTransaction(const Error& error)
{
    constexpr unsigned lockWaitTimeout = 1205;
    constexpr unsigned deadlock = 1213;
    return error.code() == lockWaitTimeout || error.code() == deadlock;
}

} // namespace db
