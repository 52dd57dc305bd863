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

    // Encryption, TLS 1.2 or later. With tls on, a server that does not offer
    // TLS is refused before it gets anything from us, never talked to in
    // plain text. Its certificate must chain to tlsCaFile (the system's
    // certificates when empty) and name `server` (tlsVerify), or have a
    // pinned SHA-1 fingerprint (tlsFingerprint: one for every server of the
    // list, or one per server in the list's order), or both. Without either
    // check anyone on the way could stand in for the server, so tls with
    // neither is refused.
    bool tls = false;
    bool tlsVerify = true;
    QString tlsCaFile;
    QString tlsFingerprint;

    // The protocol's compression: fewer bytes on a slow line, for some
    // processor time at both ends.
    bool compress = false;

    // Where the client library finds the plugins of the ways to log in other
    // than the native password; empty: the library's own folder.
    QString pluginFolder;

    bool operator==(const ConnectionSettings&) const = default;
};

} // namespace db
