#pragma once

// The cloud's devices of some phone keys, asked for in one question: through
// the key column that packaging/cloud/indices.sql adds when the cloud has
// it, otherwise by a pattern of the phone, the key deciding. The hourly run
// asks so for the devices of the keys that appeared; the picture of one
// student, for the devices of its guardians' keys.

#include "devices/Correspondencia.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace devices {

struct AparelhoDaChave {
    // The table's key (`chave`), when one was named.
    std::optional<std::int64_t> codigo;
    Aparelho aparelho;
    QString responsavel;
    // When the app registered it, as the cloud keeps it; empty where the
    // table has no such column.
    QString cadastro;
};

// The devices whose phone key (text::ChaveTelefone) is one of `chaves`
// (eight digits each), in the list's order. `chave` is the table's
// auto-increment column, or empty; `porIndice`, whether the table has the
// key column. `todasAsColunas` brings the guardian's name and the
// registration date too, for a reader rather than for the matching.
std::vector<AparelhoDaChave> aparelhosPelasChaves(db::Connection& nuvem, const QStringList& chaves,
                                                  const QString& chave, bool porIndice, bool todasAsColunas = false);

// The column of the registration date in the cloud's device table.
inline const QString colunaDoCadastro = QStringLiteral("dtcadastro");

} // namespace devices
