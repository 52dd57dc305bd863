#pragma once

// What a server says about its tables and its limits: asked once per session
// and kept until the session ends.

#include "db/Literal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace db {

class Connection;

// How the layer finds one row of a table again when it writes an edited row.
struct TableKeys {
    QStringList autoIncrement; // the auto-increment column, if any
    QStringList primaryKey;
    std::vector<QStringList> uniqueKeys; // unique indexes over NOT NULL columns
    QStringList comparable; // every column but floats and spatial ones
    QStringList numeric; // the columns of a number type (integers, decimals, floats, bits, years)

    // The keys that are there, in the order the layer prefers them: the
    // auto-increment column, the primary key, then the unique indexes.
    std::vector<QStringList> inOrder() const;
};

// Which session of which server: the session's id (CONNECTION_ID()) and the
// server's host name, port and server id, which MySQL and MariaDB both have
// (MariaDB has no @@server_uuid), and which differ between the servers of a
// replicated pair. A session's id means nothing on another server.
struct SessionIdentity {
    std::uint64_t id = 0; // none known
    QString server;

    bool operator==(const SessionIdentity&) const = default;
};

// The questions about a connection's server, each answered by it the first
// time and remembered for the rest of the session.
class Schema {
public:
    explicit Schema(Connection& connection)
        : connection_(connection)
    {
    }
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    const TableKeys& tableKeys(const QString& database, const QString& table);

    // Whether the table's storage engine has transactions, so that a
    // statement the server refuses leaves nothing of itself behind. A view
    // or an unknown engine counts as not.
    bool transactional(const QString& database, const QString& table);

    // The largest statement the server takes, in bytes.
    std::uint64_t maxAllowedPacket();

    // This session and its server.
    const SessionIdentity& session();
    // Whether an INSERT can answer with values of the rows it stored
    // (INSERT ... RETURNING, MariaDB from 10.5 on).
    bool insertReturning();
    // Whether the server's binary log records this session's writes as
    // statements (log_bin on, binlog_format STATEMENT): InnoDB then refuses
    // every write made at READ COMMITTED or below (error 1665), as a replica
    // replaying the statements could not tell what they saw.
    bool statementBinlog();

    // The session ended: what it was told may not hold for the next.
    void forget() noexcept;

private:
    void askServer();

    Connection& connection_;
    QHash<QString, TableKeys> keys_;
    QHash<QString, bool> transactional_;
    std::uint64_t maxAllowedPacket_ = 0;
    SessionIdentity session_;
    std::optional<bool> insertReturning_;
    bool statementBinlog_ = false;
};

} // namespace db
