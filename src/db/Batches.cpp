/*
 * Sets how large a many-row statement may grow, and decides which refusals are worth sending again
 * row by row.
 */
#include "db/Batches.h"

#include <algorithm>

namespace db {

std::uint64_t batchBytes(Connection& connection)
{
    return std::min<std::uint64_t>(connection.schema().maxAllowedPacket() / 2, 4u << 20);
}

bool refused(const Connection& connection, const Error& error)
{
    return connection.connected() && aboutOneRow(error) && !(connection.inTransaction() && breaksTransaction(error));
}

} // namespace db
