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
};

} // namespace db
