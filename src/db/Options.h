#pragma once

// The client library's options for a new session, each one checked: a
// session opens with every option its settings ask for, or not at all. An
// older library that does not know an option (the restriction of the ways
// to log in, say) would otherwise carry on without it.

#include "db/ConnectionSettings.h"

#include <QByteArray>

#include <vector>

struct st_mysql;

namespace db {

// One option as the session sets it: the library's number for it (a
// mysql_option), the value as the library reads it, and its name for the
// error.
struct ClientOption {
    int option;
    const void* value;
    const char* name;
};

// The options of a session with these settings on a server whose certificate
// must have `fingerprint` (empty: none pinned), and the values they point to.
class SessionOptions {
public:
    SessionOptions(const ConnectionSettings& settings, const QByteArray& fingerprint);
    SessionOptions(const SessionOptions&) = delete;
    SessionOptions& operator=(const SessionOptions&) = delete;

    std::vector<ClientOption>& list() { return options_; }

private:
    unsigned int connectTimeout_;
    unsigned int readTimeout_;
    unsigned int writeTimeout_;
    unsigned int noLocalFiles_ = 0;
    char enforce_ = 1;
    char verify_;
    QByteArray pluginFolder_;
    QByteArray caFile_;
    QByteArray fingerprint_;
    QByteArray allowedLogins_;
    std::vector<ClientOption> options_;
};

// Sets each option on the session's handle, in order. The first one the
// library refuses throws db::Error naming it: the session must not open.
void setOptions(st_mysql* handle, const std::vector<ClientOption>& options);

} // namespace db
