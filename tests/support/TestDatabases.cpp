/*
 * Gives a test two uniquely named databases, local and cloud, fills them from the schema files and
 * drops them with the object. Connection settings come from environment variables, or from the
 * file of NAME=value lines, under a prefix that picks the server. SQL goes through administrative
 * sessions: one serves both databases when they share a host and port, otherwise each server has
 * its own, so the helpers that run a caller's SQL first select the database with USE. Accounts
 * made for a test are noted per server for the destructor to drop. Waiting for other sessions uses
 * separate connections.
 */
#include "TestDatabases.h"

#include "db/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace support {

namespace {

// NAME's value in the file that the test server's fixture writes
// (scripts/lib/test-server), one NAME=value a line; empty without one.
QString fromServerFile(const char* name)
{
    QFile file(QStringLiteral(PERALUZ_TEST_SERVER_FILE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // The equals sign is part of the prefix, so a longer name that merely starts with this one
    // does not match.
    const QByteArray prefix = QByteArray(name) + '=';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return QString();
}

// The environment names the server when a script started it for the test
// (scripts/lib/with-server); otherwise ctest's fixture did.
QString environment(const char* name)
{
    QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset, and so does a NAME= line with nothing
    // after it in the file.
    if (value.isEmpty())
        value = fromServerFile(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string(name) + " is not set, nor in " PERALUZ_TEST_SERVER_FILE
                                 + ": run the tests through ctest or scripts/test, which start the test server");
    }
    return value;
}

db::ConnectionSettings server(const char* prefix)
{
    // With the prefix PERALUZ_TEST_DB_, HOST is looked up as PERALUZ_TEST_DB_HOST. The joined
    // string is a temporary that lives until environment() has returned, so the pointer stays
    // valid for the call.
    const auto variable = [prefix](const char* name) { return environment((std::string(prefix) + name).c_str()); };
    db::ConnectionSettings settings;
    settings.server = variable("HOST");
    settings.port = variable("PORT").toUInt();
    settings.user = variable("USER");
    settings.password = variable("PASSWORD");
    settings.connectTimeout = 10;
    settings.readTimeout = 60;
    settings.writeTimeout = 60;
    return settings;
}

QString schema(const QString& name)
{
    QFile file(QStringLiteral(PERALUZ_TEST_SCHEMA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read schema file " + file.fileName().toStdString());
    return QString::fromUtf8(file.readAll());
}

// Splits at semicolons outside quoted text, leaving "--" comments out.
QStringList splitStatements(const QString& statements)
{
    QStringList result;
    QString current;
    // Null outside quoted text, otherwise the character that opened it; only that same character
    // closes it again. So "SELECT 'a;b'; -- c; d" gives the single statement SELECT 'a;b': the
    // first semicolon is quoted, the second ends the statement, and the third is skipped with its
    // comment.
    QChar quote;
    // Blank pieces are dropped, because the server rejects an empty query: a double semicolon, or
    // blank lines after the last one, must not produce a statement.
    const auto finish = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            result << statement;
        current.clear();
    };
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QChar c = statements[i];
        if (quote.isNull() && c == QLatin1Char(';')) {
            finish();
            continue;
        }
        // The space after the dashes is required, as in MySQL, so 5--3 stays an expression.
        // Skipping stops just before the newline, which the next pass adds as usual; it keeps the
        // words of the two lines apart.
        if (quote.isNull() && statements.mid(i, 3) == QLatin1String("-- ")) {
            while (i + 1 < statements.size() && statements[i + 1] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        current += c;
        if (quote.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                quote = c;
        } else if (c == QLatin1Char('\\') && i + 1 < statements.size()) {
            // Takes the escaped character along with its backslash, so that \' does not end the
            // text. This matches how the server reads it only because the admin sessions have
            // NO_BACKSLASH_ESCAPES removed.
            current += statements[++i];
        } else if (c == quote) {
            // A doubled quote, as in 'it''s', closes here and opens again on the next character,
            // leaving no gap in which a semicolon could split.
            quote = QChar();
        }
    }
    // The last statement needs no semicolon of its own.
    finish();
    return result;
}

// The process's id and a count keep apart the names of the tests that run
// at the same time; the random part keeps them apart from what a test that
// died left behind under an id the system has since given to another
// process. Short enough for a user name of MySQL's (32 characters).
QString uniqueName(const char* role)
{
    static std::atomic<int> counter{0};
    // Process 4321 might get pz_4321_1_00c0ffee_local as its first name; the random part is padded
    // to eight hexadecimal digits. With the roles used here the result is only letters, digits and
    // underscores, so it goes into SQL between quotes or backticks without escaping.
    return QStringLiteral("pz_%1_%2_%3_%4")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(QLatin1String(role));
}

} // namespace

db::ConnectionSettings testServer()
{
    return server("PERALUZ_TEST_DB_");
}

db::ConnectionSettings referenceServer()
{
    return server("PERALUZ_REFERENCE_DB_");
}

db::ConnectionSettings serverOf(const char* prefix)
{
    return server(prefix);
}

TestDatabases::TestDatabases()
    : TestDatabases(testServer(), testServer(),
                    qEnvironmentVariable("PERALUZ_TEST_CLOUD_CHARSET", QStringLiteral("utf8mb4")))
{
}

// cloudAdmin_ owns nothing: it points at admin_'s connection, and is moved to otherAdmin_'s when
// the servers differ. Its initializer relies on admin_ being declared, and therefore built, before
// it.
TestDatabases::TestDatabases(const db::ConnectionSettings& localServer, const db::ConnectionSettings& cloudServer,
                             const QString& cloudCharset)
    : localServer_(localServer)
    , cloudServer_(cloudServer)
    , admin_(std::make_unique<db::Connection>(QStringLiteral("admin")))
    , cloudAdmin_(admin_.get())
    , local_(uniqueName("local"))
    , cloud_(uniqueName("cloud"))
{
    // The test's own sessions outlive a server's short wait_timeout: a test
    // of such a server looks at its rows after the program has run. And the
    // schools' data is written with backslash escapes ('\r\n'), which a
    // server with NO_BACKSLASH_ESCAPES would store as they are.
    const auto patient = [](db::Connection& admin) {
        // GREATEST only ever raises the timeout: 60 becomes 28800 seconds, while a longer one
        // stays. The mode list is wrapped in commas so that the mode is matched whole wherever it
        // stands: ',NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES,' becomes ',STRICT_TRANS_TABLES,',
        // and TRIM then takes the outer commas off.
        admin.execute(QStringLiteral(
            "SET SESSION wait_timeout = GREATEST(@@SESSION.wait_timeout, 28800),"
            " sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ','))"));
    };
    // Settings and hook are put in place ahead of connect(), so that they are there for the first
    // session too.
    admin_->settings() = localServer_;
    admin_->afterConnect = patient;
    admin_->connect();
    // Only host and port decide. When both match, the cloud database is administered through the
    // local server's session, with that session's user.
    if (cloudServer_.server != localServer_.server || cloudServer_.port != localServer_.port) {
        otherAdmin_ = std::make_unique<db::Connection>(QStringLiteral("admin da nuvem"));
        otherAdmin_->settings() = cloudServer_;
        otherAdmin_->afterConnect = patient;
        otherAdmin_->connect();
        cloudAdmin_ = otherAdmin_.get();
    }
    admin_->execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(local_));
    cloudAdmin_->execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2").arg(cloud_, cloudCharset));
    // Both databases must exist by now, since run() starts by selecting the one it is given.
    run(local_, schema(QStringLiteral("local.sql")));
    run(cloud_, schema(QStringLiteral("cloud.sql")));
}

TestDatabases::~TestDatabases()
{
    // An exception that left a destructor would end the whole test program, so failures stop here.
    // IF EXISTS allows for a test that has already dropped a database or a user itself.
    try {
        admin_->connect();
        admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(local_));
        if (otherAdmin_)
            otherAdmin_->connect();
        cloudAdmin_->execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(cloud_));
        // Accounts belong to the server and survive the removal of a database, so they are dropped
        // by name, each list through the session that created its users.
        for (const QString& user : users_)
            cloudAdmin_->execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(user));
        for (const QString& user : localUsers_)
            admin_->execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(user));
    } catch (const std::exception&) {
        // A test that stopped the server leaves its databases to the
        // server's removal at the end of the run.
    }
}

QString TestDatabases::ownSessions(const QString& condition) const
{
    // The parentheses keep an "or" inside the condition from reaching sessions of other databases.
    // CONNECTION_ID() matters because an admin session has selected one of these databases, and
    // its own query text, which contains the condition, could match. All three values go in with
    // one arg() call, so percent signs in a LIKE pattern are not taken for place markers.
    return QStringLiteral("select ID from information_schema.PROCESSLIST where DB in ('%1', '%2')"
                          " and ID <> CONNECTION_ID() and (%3)")
        .arg(local_, cloud_, condition);
}

QStringList TestDatabases::sessions(const QString& condition)
{
    QStringList ids;
    // otherAdmin_ is null when one server holds both databases; that server is then asked once and
    // no id is listed twice.
    for (db::Connection* admin : {admin_.get(), otherAdmin_.get()}) {
        if (!admin)
            continue;
        admin->ensureConnected();
        const db::ResultSet found = admin->query(ownSessions(condition));
        for (std::size_t row = 0; row < found.rowCount(); ++row)
            ids << QString::fromUtf8(found.value(row, 0).value_or(QByteArrayView()).toByteArray());
    }
    return ids;
}

bool TestDatabases::untilSessions(const QString& condition, bool present, std::chrono::milliseconds bound) const
{
    // Sessions of their own: the test's admin sessions belong to the thread
    // that made the databases, and this one may wait in another.
    std::vector<std::unique_ptr<db::Connection>> observers;
    for (const db::ConnectionSettings* server : {&localServer_, &cloudServer_}) {
        // The first pass finds the list empty and adds the local server; the second adds the
        // cloud's only when its host or port differs.
        if (!observers.empty() && server->server == localServer_.server && server->port == localServer_.port)
            continue;
        observers.push_back(std::make_unique<db::Connection>(QStringLiteral("observador")));
        observers.back()->settings() = *server;
    }
    // MySQL requires a name for a derived table, hence the alias.
    const QString count = QStringLiteral("select count(*) from (%1) as sessoes").arg(ownSessions(condition));
    // A steady clock, so that a change of the system's time neither shortens nor lengthens the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        bool found = false;
        // count(*) returns exactly one row and never NULL, so the value can be dereferenced. One
        // server with a match is enough for found; for present false, no server may have one.
        for (const auto& observer : observers)
            found = found || observer->query(count).value(0, 0)->toByteArray() != "0";
        if (found == present)
            return true;
        // Checked after looking, so there is at least one look even with a bound of zero, and one
        // more once the time is up.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

db::ConnectionSettings TestDatabases::localSettings() const
{
    // A copy, so that callers can put in another user without touching the settings the observers
    // connect with.
    db::ConnectionSettings settings = localServer_;
    settings.database = local_;
    return settings;
}

db::ConnectionSettings TestDatabases::cloudSettings() const
{
    db::ConnectionSettings settings = cloudServer_;
    settings.database = cloud_;
    return settings;
}

QString TestDatabases::newUser(db::Connection& admin, QStringList& made)
{
    const QString user = uniqueName("user");
    admin.ensureConnected();
    // The password is the user's name, which is what the callers put into the settings they
    // return. The new account holds no rights until a GRANT follows.
    admin.execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%1'").arg(user));
    made << user;
    return user;
}

void TestDatabases::grantOnTables(db::Connection& admin, const QString& database, const QString& user,
                                  const QStringList& grants)
{
    for (const QString& grant : grants) {
        // Each entry needs an upper-case ON between single spaces. In "SELECT, DELETE ON
        // cadaparelho" it is found at 14: the first 14 characters are the privileges, and the
        // table's name starts at 18.
        const qsizetype on = grant.indexOf(QLatin1String(" ON "));
        admin.execute(QStringLiteral("GRANT %1 ON `%2`.`%3` TO '%4'@'%'")
                          .arg(grant.left(on), database, grant.mid(on + 4).trimmed(), user));
    }
}

db::ConnectionSettings TestDatabases::cloudUserWith(const QString& privileges)
{
    const QString user = newUser(*cloudAdmin_, users_);
    cloudAdmin_->execute(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'%'").arg(privileges, cloud_, user));
    db::ConnectionSettings settings = cloudSettings();
    settings.user = user;
    settings.password = user;
    return settings;
}

db::ConnectionSettings TestDatabases::cloudUserWithGrants(const QStringList& grants)
{
    // USAGE stands for no privileges at all, so the account ends up with just the table rights
    // granted next.
    db::ConnectionSettings settings = cloudUserWith(QStringLiteral("USAGE"));
    grantOnTables(*cloudAdmin_, cloud_, settings.user, grants);
    return settings;
}

db::ConnectionSettings TestDatabases::localUserWithGrants(const QStringList& grants)
{
    // Noted in localUsers_, not users_, because the two lists may be dropped on different servers.
    const QString user = newUser(*admin_, localUsers_);
    grantOnTables(*admin_, local_, user, grants);
    db::ConnectionSettings settings = localSettings();
    settings.user = user;
    settings.password = user;
    return settings;
}

void TestDatabases::local(const QString& statements)
{
    run(local_, statements);
}

void TestDatabases::localStatement(const QString& statement)
{
    admin_->ensureConnected();
    // Sent each time: the session may be shared with the cloud database and still be on it, and a
    // new session has none selected.
    admin_->execute(QStringLiteral("USE `%1`").arg(local_));
    admin_->execute(statement);
}

void TestDatabases::cloudStatement(const QString& statement)
{
    cloudAdmin_->ensureConnected();
    cloudAdmin_->execute(QStringLiteral("USE `%1`").arg(cloud_));
    cloudAdmin_->execute(statement);
}

void TestDatabases::cloud(const QString& statements)
{
    run(cloud_, statements);
}

QStringList TestDatabases::localRows(const QString& select)
{
    return rows(local_, select);
}

QStringList TestDatabases::cloudRows(const QString& select)
{
    return rows(cloud_, select);
}

db::Connection& TestDatabases::adminOf(const QString& database)
{
    // Any name but the cloud's goes to the local server's session.
    return database == cloud_ ? *cloudAdmin_ : *admin_;
}

void TestDatabases::run(const QString& database, const QString& statements)
{
    db::Connection& admin = adminOf(database);
    admin.ensureConnected();
    admin.execute(QStringLiteral("USE `%1`").arg(database));
    for (const QString& statement : splitStatements(statements))
        admin.execute(statement);
}

QStringList TestDatabases::rows(const QString& database, const QString& select)
{
    db::Connection& admin = adminOf(database);
    admin.ensureConnected();
    admin.execute(QStringLiteral("USE `%1`").arg(database));
    const db::ResultSet result = admin.query(select);
    QStringList rows;
    for (std::size_t row = 0; row < result.rowCount(); ++row) {
        QStringList values;
        for (std::size_t column = 0; column < result.columns().size(); ++column) {
            const auto value = result.value(row, column);
            // A row of 7, NULL and an empty text reads "7|NULL|". A NULL and the text NULL look
            // the same here, and a bar inside a value is not escaped.
            values << (value ? QString::fromUtf8(*value) : QStringLiteral("NULL"));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace support
