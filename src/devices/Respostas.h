/*
 * Turns one cell of a query's answer into a whole number, or throws db::unexpectedReply with the
 * question that was asked.
 */
#pragma once

// The numbers the device job reads from the answers of both servers.

#include "db/ResultSet.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace devices {

inline std::int64_t inteiro(const std::optional<QByteArrayView>& valor, const QString& pergunta)
{
    bool ok = false;
    // For NULL no conversion runs and ok stays false, so the 0 is never returned as if it had been
    // read.
    const std::int64_t numero = valor ? valor->toByteArray().toLongLong(&ok) : 0;
    if (!ok)
        throw db::unexpectedReply(pergunta, QStringLiteral("um número inteiro"));
    return numero;
}

// Takes the upper half of the 64-bit range too: 18446744073709551615 is read here, while inteiro,
// which ends at 9223372036854775807, throws.
inline std::uint64_t semSinal(const std::optional<QByteArrayView>& valor, const QString& pergunta)
{
    bool ok = false;
    const std::uint64_t numero = valor ? valor->toByteArray().toULongLong(&ok) : 0;
    if (!ok)
        throw db::unexpectedReply(pergunta, QStringLiteral("um número inteiro"));
    return numero;
}

} // namespace devices
