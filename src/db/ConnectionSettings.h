#pragma once

#include <QString>

namespace db {

// Where and how a connection connects. Changes take effect at the next connect.
struct ConnectionSettings {
    QString server = QStringLiteral("localhost");
    unsigned port = 3306;
    QString database;
    QString user;
    QString password;
    // Seconds. No call may wait for ever on a server that stopped answering.
    unsigned connectTimeout = 10;
    unsigned readTimeout = 120;
    unsigned writeTimeout = 120;

    // Encryption. With tls on, a server that does not offer TLS is refused
    // rather than talked to in plain text; with tlsVerify also on, so is one
    // whose certificate does not chain to tlsCaFile (the system's
    // certificates when empty) or was not issued for `server`.
    bool tls = false;
    bool tlsVerify = true;
    QString tlsCaFile;

    // The protocol's compression: fewer bytes on a slow line, for some
    // processor time at both ends.
    bool compress = false;

    // Where the client library finds the plugins of the ways to log in other
    // than the native password; empty: the library's own folder.
    QString pluginFolder;

    bool operator==(const ConnectionSettings&) const = default;
};

} // namespace db
