/*
 * Turns the text of a server setting into a list of hosts and ports, in the order written.
 * serverList() splits at the commas, addressOf() separates host from port in each entry, and
 * portOf() checks the digits. The first entry that does not fit raises an Error, so no partial
 * list is returned.
 */
#include "db/ServerList.h"

#include "db/Error.h"

#include <QStringList>

#include <algorithm>

namespace db {

namespace {

Error wrongEntry(const QString& entry, const QString& why)
{
    return Error(QStringLiteral("O servidor \"%1\" da lista de servidores %2").arg(entry, why));
}

unsigned portOf(const QString& entry, const QString& digits)
{
    bool number = false;
    const unsigned port = digits.toUInt(&number);
    // The digit test refuses a sign, as in "+80", whatever toUInt() makes of it, and the length
    // test refuses padded numbers such as "003306".
    if (!number || digits.isEmpty() || digits.size() > 5 || port < 1 || port > 65535
        || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        throw wrongEntry(entry, QStringLiteral("não tem uma porta de 1 a 65535 depois do \":\""));
    return port;
}

ServerAddress addressOf(const QString& entry, unsigned port)
{
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype closing = entry.indexOf(QLatin1Char(']'));
        if (closing < 0)
            throw wrongEntry(entry, QStringLiteral("abre um \"[\" sem fechá-lo com \"]\""));
        // For "[::1]:3307" the closing bracket is at 4, so the host is "::1" and the rest ":3307".
        const QString host = entry.mid(1, closing - 1);
        const QString rest = entry.mid(closing + 1);
        if (host.isEmpty())
            throw wrongEntry(entry, QStringLiteral("não tem nome nem endereço"));
        if (rest.isEmpty())
            return {host, port};
        if (!rest.startsWith(QLatin1Char(':')))
            throw wrongEntry(entry, QStringLiteral("tem texto depois do \"]\" que não é \":porta\""));
        return {host, portOf(entry, rest.mid(1))};
    }
    // Two colons or more: an IPv6 address on its own.
    if (entry.count(QLatin1Char(':')) != 1)
        return {entry, port};
    // Exactly one colon is left here: "db1:3307" gives "db1" and 3307, while "db1:" raises in
    // portOf() for want of digits.
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon == 0)
        throw wrongEntry(entry, QStringLiteral("não tem nome nem endereço"));
    return {entry.left(colon), portOf(entry, entry.mid(colon + 1))};
}

} // namespace

std::vector<ServerAddress> serverList(const QString& server, unsigned port)
{
    const QString whole = server.trimmed();
    if (whole.isEmpty())
        return {{QString(), port}};
    std::vector<ServerAddress> servers;
    // split() keeps empty parts, so "a,,b" and a trailing comma both raise.
    for (const QString& part : whole.split(QLatin1Char(','))) {
        const QString entry = part.trimmed();
        if (entry.isEmpty())
            throw Error(QStringLiteral("A lista de servidores \"%1\" tem uma entrada vazia entre vírgulas").arg(whole));
        servers.push_back(addressOf(entry, port));
    }
    return servers;
}

} // namespace db
