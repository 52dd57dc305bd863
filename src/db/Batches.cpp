/*
 * Sets the limits and the rule of refusal that multi-row statements share, and adapts the batching
 * template to lists of text.
 */
#include "db/Batches.h"

#include <algorithm>

namespace db {

std::uint64_t batchBytes(Connection& connection)
{
    // A 1 MiB packet gives 512 KiB; a 16 MiB packet gives 4 MiB, not 8.
    return std::min<std::uint64_t>(connection.schema().maxAllowedPacket() / 2, 4u << 20);
}

bool refused(const Connection& connection, const Error& error)
{
    return connection.connected() && aboutOneRow(error) && !(connection.inTransaction() && breaksTransaction(error));
}

void forEachBatch(Connection& connection, const QStringList& parts, std::size_t maxRows,
                  const std::function<void(const QStringList&)>& write)
{
    // Sizes are measured in UTF-8 bytes, not characters, plus one per part.
    forEachBatch(
        std::vector<QString>(parts.cbegin(), parts.cend()), maxRows, batchBytes(connection),
        [](const QString& part) { return static_cast<std::uint64_t>(part.toUtf8().size()) + 1; },
        [&write](std::vector<QString> batch) { write(QStringList(batch.cbegin(), batch.cend())); });
}

} // namespace db
