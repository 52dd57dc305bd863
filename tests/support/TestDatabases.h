#pragma once

#include "db/Connection.h"
#include "db/ConnectionSettings.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace support {

// The private test server that ctest's fixture starts (tests/CMakeLists.txt),
// from the environment, else from the file the fixture writes in the build
// folder. Throws when neither names one: an unreachable server is a failure,
// never a reason to skip.
db::ConnectionSettings testServer();
// The test server that scripts/lib/with-server found when it started a server
// of its own with other settings (PERALUZ_REFERENCE_DB_*): the server with
// the usual settings, for a test that compares the two.
db::ConnectionSettings referenceServer();
// A server that a script named in variables of its own (PREFIX then HOST,
// PORT, USER, PASSWORD), as scripts/lib/with-clock-server does.
db::ConnectionSettings serverOf(const char* prefix);

// A fresh local and cloud database on the test server, created from the
// schema files and dropped again at the end of the test. The cloud's
// character set is utf8mb4, or the one PERALUZ_TEST_CLOUD_CHARSET names (a
// cloud whose tables were made in latin1).
class TestDatabases {
public:
    TestDatabases();
    // The same, each database on a server of its own choosing, the cloud's in
    // this character set.
    TestDatabases(const db::ConnectionSettings& localServer, const db::ConnectionSettings& cloudServer,
                  const QString& cloudCharset);
    ~TestDatabases();
    TestDatabases(const TestDatabases&) = delete;
    TestDatabases& operator=(const TestDatabases&) = delete;

    db::ConnectionSettings localSettings() const;
    db::ConnectionSettings cloudSettings() const;
    const QString& localName() const { return local_; }
    const QString& cloudName() const { return cloud_; }

    // Runs statements (separated by ";" at a line end) in one of the databases.
    void local(const QString& statements);
    void cloud(const QString& statements);
    // One statement as it is, semicolons and all (a trigger's body, say).
    void localStatement(const QString& statement);
    void cloudStatement(const QString& statement);

    // The rows of a SELECT as the server writes them, the values of a row
    // joined by "|", NULL written as NULL.
    QStringList localRows(const QString& select);
    QStringList cloudRows(const QString& select);

    db::Connection& admin() { return *admin_; }

    // Looks at the sessions of these two databases a few times a second
    // until one of them matches `condition` (a WHERE over
    // information_schema.PROCESSLIST), or, with `present` false, until none
    // does; for at most `bound`. Whether it came to that: a test waiting for
    // a statement to run, or to end. Only sessions whose database is one of
    // these count: other tests run the same statements on the same server at
    // the same time.
    bool untilSessions(const QString& condition, bool present = true,
                       std::chrono::milliseconds bound = std::chrono::seconds(60)) const;
    // The ids of the sessions of these two databases that match `condition`
    // now.
    QStringList sessions(const QString& condition);

    // Settings for the cloud database as a user of its own that holds only
    // `privileges` there (a GRANT's list: "SELECT, DELETE"), as a school's
    // cloud account set up with fewer rights might. The user is dropped with
    // the databases.
    db::ConnectionSettings cloudUserWith(const QString& privileges);
    // The same with rights on single tables only, each grant written as
    // "SELECT, DELETE ON cadaparelho".
    db::ConnectionSettings cloudUserWithGrants(const QStringList& grants);
    // The same for the local database.
    db::ConnectionSettings localUserWithGrants(const QStringList& grants);

private:
    // A user of its own on admin's server, dropped with the databases.
    QString newUser(db::Connection& admin, QStringList& made);
    // Each grant, "SELECT, DELETE ON cadaparelho", on that table of database.
    static void grantOnTables(db::Connection& admin, const QString& database, const QString& user,
                              const QStringList& grants);
    // The sessions of these two databases, the asking one left out, that
    // match `condition`: a SELECT of their ids.
    QString ownSessions(const QString& condition) const;
    void run(const QString& database, const QString& statements);
    QStringList rows(const QString& database, const QString& select);
    db::Connection& adminOf(const QString& database);

    db::ConnectionSettings localServer_;
    db::ConnectionSettings cloudServer_;
    std::unique_ptr<db::Connection> admin_;
    // The cloud's server's own, when it is not the local one's.
    std::unique_ptr<db::Connection> otherAdmin_;
    db::Connection* cloudAdmin_;
    QString local_;
    QString cloud_;
    QStringList users_;
    QStringList localUsers_;
};

} // namespace support
