#pragma once

#include "Random.h"
#include "Sql.h"

#include <optional>

namespace generator {

// One student's marks in one subject, in hundredths, in the middle of the
// year: most have the first two bimesters, few the last two.
struct Marks {
    std::optional<int> m1, m2, m3, m4, media, recuperacao;
    Value premio, situacao;
};

// `ability` is the student's usual mark, in hundredths.
Marks marksFor(Random& random, int ability, bool transferred);

} // namespace generator
