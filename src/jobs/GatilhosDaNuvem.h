#pragma once

// The cloud's triggers that keep the index script's summaries, as the
// hourly checks read them.

#include "db/Literal.h"

#include <QString>

namespace jobs {

// The script's view of its own triggers, which the server shows only to who
// may make them (not to a school's own cloud user): read with its maker's
// rights, it tells nothing of any school's rows.
inline const QString viewDosGatilhos = QStringLiteral("peraluz_gatilhos_dos_resumos");

// Where a question finds the peraluz_ triggers of the database in use,
// ready for "and" and the question's own conditions: the server's own
// table, or, with `pelaView`, the script's view.
inline QString gatilhosDaNuvem(bool pelaView)
{
    return pelaView ? db::quoted(viewDosGatilhos) + QStringLiteral(" where 1")
                    : QStringLiteral("information_schema.triggers where trigger_schema = database()");
}

} // namespace jobs
