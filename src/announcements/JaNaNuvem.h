#pragma once

// Pending rows the cloud may hold already. A school's database restored from
// an older backup makes rows pending again that an upload since then took to
// the cloud; sent again, the guardians would get them twice. The cloud can
// hold a pending row only on a day where it has more of the school's rows
// than the school has marked as sent: only the pending rows of those days
// are asked about, one by one. An hour after a normal upload costs two
// short counts, whatever the clocks say.

#include "announcements/EmVoo.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace db {
class Connection;
class ResultSet;
} // namespace db

namespace announcements {

// The positions in `pendentes` of the rows queued on a day where the cloud
// has more of their school's rows than the school's database has marked as
// sent, and of those without a day or a school. Raises db::Error.
std::vector<std::size_t> talvezNaNuvem(db::Connection& local, db::Connection& nuvem,
                                       const std::vector<ComunicadoEmVoo>& pendentes);

// The same, handed to `conferir` a statement's worth at a time (positions
// in `pendentes`), for the question of identity that each needs.
void porLotesDosQueTalvezTenha(db::Connection& local, db::Connection& nuvem,
                               const std::vector<ComunicadoEmVoo>& pendentes,
                               const std::function<void(const std::vector<std::size_t>&)>& conferir);

// The rows of a result, each cell as it came.
std::vector<db::Row> linhasDe(const db::ResultSet& resultado);

} // namespace announcements
