#pragma once

// The servers a connection's `server` setting names, tried in order: a school
// whose cloud (or local server) runs on several machines keeps working while
// one of them is down.

#include <QString>

#include <vector>

namespace db {

struct ServerAddress {
    QString host;
    unsigned port = 3306;
};

// "10.0.0.1, 10.0.0.2:3307, [::1]:3306": comma-separated, blanks around an
// entry ignored; an entry's own ":port" overrides `port`. An IPv6 address
// with a port goes in brackets; bare, it is taken whole as the host. One
// server, or none (the client library's default), is a list of one. Raises
// db::Error naming the entry that cannot be a server.
std::vector<ServerAddress> serverList(const QString& server, unsigned port);

} // namespace db
