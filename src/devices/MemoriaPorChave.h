#pragma once

#include "devices/Correspondencia.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace devices {

// For each of the school's keys, how many of these devices have it, and a
// digest of which ones and in what order: a table of the memory restored
// alone from an older copy has as many devices of a key, not the same.
struct DaChave {
    std::int64_t aparelhos = 0;
    quint64 resumo = 0;
    bool operator==(const DaChave&) const = default;
};

QHash<QString, DaChave> aparelhosPorChave(const QStringList& chavesDaEscola, const std::vector<Aparelho>& aparelhos);

} // namespace devices
