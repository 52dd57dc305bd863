#pragma once

// Before the cloud is asked which rows of a lost reply it holds.

#include "db/Schema.h"

#include <functional>

namespace db {
class Connection;
}

namespace announcements {

// The session that carried rows whose reply was lost may still be
// running their statement (a slow server outlasting the read timeout);
// asked meanwhile, the cloud would call them absent, and they would be
// stored twice once it finishes. So before the question that session's
// statement is ended (a killed insert undoes itself) or waited for,
// within a bound. Every school logs in as the same user and an id means
// nothing on another server: only a session of the same server and
// user is looked at, and only one still running an insert into
// cadcomunicado is ended. One busy with anything else (a trigger of the
// cloud's own shows as its current statement) is waited for.
//
// Raises when the session is still busy at the end of the bound; `eventos`
// runs while it waits.
void esperarSessaoAnterior(db::Connection& nuvem, const db::SessionIdentity& anterior,
                           const std::function<void()>& eventos);

// On a Galera cluster the session that asks may be on another node than the
// one that carried the rows, and a node applies what the others committed a
// little after them: asked too soon, it would call rows absent that the
// cluster holds, and they would go twice. This makes the session's reads
// first wait until its node has applied everything the cluster committed
// before them (wsrep_sync_wait), for the rest of the session. Only a MariaDB
// server in a cluster (@@wsrep_on) is asked to; MySQL has no such variable.
void lerOQueANuvemConfirmou(db::Connection& nuvem);

} // namespace announcements
