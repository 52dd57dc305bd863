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

} // namespace db
