#include "db/Error.h"

#include <algorithm>
#include <array>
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

bool aboutOneRow(const Error& error)
{
    static constexpr std::array rowErrors{
        1048u, // a NULL for a column that takes none
        1062u, // a duplicate key
        1169u, // a duplicate in a unique constraint
        1216u, // no parent row for a foreign key (older servers)
        1217u, // a child row still refers to it (older servers)
        1263u, // a NULL for a column that takes none, in a statement of many rows
        1264u, // a number out of its column's range
        1265u, // a value cut short for its column
        1292u, // an incorrect date, time or number
        1366u, // a value its column cannot take (a character outside its set, say)
        1364u, // no value for a column without a default
        1367u, // a value its type cannot take
        1406u, // text too long for its column
        1411u, // an incorrect value for a type
        1451u, // a child row still refers to it
        1452u, // no parent row for a foreign key
        1526u, // no partition takes the row's value
        1586u, // a duplicate key, by the key's name
        1644u, // a trigger's SIGNAL
        1690u, // a number out of range
        1859u, // a duplicate in an index
        3819u, // a CHECK constraint (MySQL)
        4025u, // a CHECK constraint (MariaDB)
    };
    return std::find(rowErrors.begin(), rowErrors.end(), error.code()) != rowErrors.end();
}

} // namespace db
