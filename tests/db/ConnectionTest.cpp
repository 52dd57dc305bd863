// Connections against the private test server: settings, implicit connects,
// failures with the server's own words, and text that survives the trip.

#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"

#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace {

using support::TestDatabases;

// Asks the server and not the settings, so it tells which database the session is really in after
// the settings were changed. Opening the query connects first if nothing is connected.
QString currentDatabase(db::Connection& connection)
{
    db::Query query(QStringLiteral("qryEu"), connection);
    query.addSql(QStringLiteral("select database() as banco"));
    query.open();
    return query.fieldByName(QStringLiteral("banco")).asString();
}

// With no port given, listen() lets the system choose a free one. Nobody listens there any more
// once probe is destroyed, so connecting to it is refused.
unsigned unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}

struct ConnectFailure {
    const char* name;
    // A plain function pointer, so the lambdas in the cases can't capture anything; what they need
    // they must work out themselves, as nothingListening does with unusedPort().
    void (*spoil)(db::ConnectionSettings&);
    // 1045 and 1049 are the server's numbers, 2002 is the client library's, as in that case no
    // server was reached.
    unsigned code;
    const char* message;
};

// GoogleTest looks for this in the namespace of its argument and uses it to show a failing case;
// otherwise it would print the bytes of the struct.
void PrintTo(const ConnectFailure& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectFailures : public testing::TestWithParam<ConnectFailure> {};

TEST_P(ConnectFailures, RaiseWithTheServersMessage)
{
    TestDatabases dbs;
    db::Connection connection(QStringLiteral("ConexaoLocal"));
    connection.settings() = dbs.localSettings();
    // The settings work until this call, so whatever fails is due to the one thing spoiled.
    GetParam().spoil(connection.settings());
    try {
        connection.connect();
        // FAIL() records the failure and returns from the test; it throws nothing, so the handler
        // below sees only what connect() raised.
        FAIL() << "connected";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), GetParam().code) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().message))) << error.message().toStdString();
    }
    // A failed connect() must not leave the object looking connected.
    EXPECT_FALSE(connection.connected());
}

INSTANTIATE_TEST_SUITE_P(
    Connect, ConnectFailures,
    testing::Values(ConnectFailure{"wrongPassword", [](auto& s) { s.password = QStringLiteral("4061748"); }, 1045u,
                                   "Access denied"},
                    ConnectFailure{"unknownDatabase", [](auto& s) { s.database = QStringLiteral("nao_existe"); }, 1049u,
                                   "Unknown database"},
                    ConnectFailure{"nothingListening", [](auto& s) { s.port = unusedPort(); }, 2002u, "Can't connect"}),
    support::CaseName());

TEST(Connection, SettingsTakeEffectAtTheNextConnect)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    connection.connect();
    // Only the stored settings change here; the open session stays in the first database until
    // connect() is called again, which replaces it. Just the database name is swapped, so the
    // local account must be able to open the cloud's database too.
    connection.settings().database = dbs.cloudName();
    EXPECT_EQ(currentDatabase(connection), dbs.localName());
    connection.connect();
    EXPECT_EQ(currentDatabase(connection), dbs.cloudName());
}

TEST(Connection, OpeningOrExecutingConnectsFirstAndTheConnectionStaysOpen)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    db::Query query(QStringLiteral("qryLista"), connection);
    query.addSql(QStringLiteral("SELECT * FROM cadaparelho"));
    // Making a query and giving it its text must not connect; only open() below does.
    ASSERT_FALSE(connection.connected());
    query.open();
    EXPECT_TRUE(connection.connected());
    // Closing a query gives up its rows, not the session.
    query.close();
    EXPECT_TRUE(connection.connected());

    // Without this execSql() would find the session that open() had left and prove nothing about
    // connecting by itself.
    connection.disconnect();
    db::Query command(QStringLiteral("qryNotas"), connection);
    command.addSql(QStringLiteral("delete from notas where cnpj=123"));
    command.execSql();
    EXPECT_TRUE(connection.connected());
}

TEST(Connection, AFailedImplicitConnectRaisesFromThatCallAndIsTriedAgainByTheNextUse)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    const QString rightPassword = connection.settings().password;
    connection.settings().password = QStringLiteral("errada");
    db::Query query(QStringLiteral("qryLista"), connection);
    query.addSql(QStringLiteral("SELECT * FROM cadaparelho"));

    // Both calls run into the implicit connect and both must raise. The first failure may neither
    // silence the second nor leave the query half open.
    EXPECT_THROW(query.open(), db::Error);
    EXPECT_THROW(query.execSql(), db::Error);
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(query.active());

    // The query object is the same; only the password is right again. So the connect is tried anew
    // with the settings of the moment, and an earlier failure is not held against it.
    connection.settings().password = rightPassword;
    query.open();
    EXPECT_TRUE(query.active());
}

TEST(Connection, DisconnectingClosesItsQueries)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    db::Query query(QStringLiteral("qryLista"), connection);
    query.addSql(QStringLiteral("SELECT * FROM cadaparelho"));
    query.open();
    connection.disconnect();
    // query.close() is never called in this test: disconnect() alone has to make the query
    // inactive.
    EXPECT_FALSE(query.active());
    connection.disconnect(); // a second time does nothing
}

TEST(Connection, ASessionTheServerDroppedIsReplacedAtTheNextUse)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    // The id is needed to end exactly this session from the administrator's connection, behind the
    // client's back.
    const qint64 id = connection.query(QStringLiteral("select connection_id()")).value(0, 0)->toLongLong();
    dbs.admin().execute(QStringLiteral("KILL %1").arg(id));

    // The first use after the loss must raise, so that the caller learns of it and the statement
    // isn't silently repeated. The next use gets a new session and works.
    EXPECT_THROW(connection.query(QStringLiteral("select 1")), db::Error);
    EXPECT_EQ(connection.query(QStringLiteral("select 1")).value(0, 0)->toByteArray(), "1");
}

// A transaction is the session's for its length only: its isolation level
// and the end of autocommit go with it.
TEST(Connection, ATransactionLeavesTheSessionAsItFoundIt)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    // Read from the server and not assumed, since the default level depends on how the server is
    // set up.
    const QByteArray usual = connection.query(QStringLiteral("select @@tx_isolation")).value(0, 0)->toByteArray();
    // Counts through dbs and not through connection, so it sees what other sessions see.
    const auto rows = [&] { return dbs.cloudRows(QStringLiteral("select count(*) from notas")).value(0); };

    // The rollback comes first on purpose: it leaves the table empty, so the second round can
    // again expect 0 before its end and 1 after its commit. The other way round the committed row
    // would upset the counts.
    for (const bool commit : {false, true}) {
        connection.begin(db::Connection::Isolation::ReadCommitted);
        EXPECT_TRUE(connection.inTransaction());
        connection.execute(QStringLiteral("insert into notas (cnpj) values ('1')"));
        // InnoDB lists a transaction here only once it has touched a table, so the level can be
        // asked for after the insert but not right after begin().
        EXPECT_EQ(connection
                      .query(QStringLiteral("select trx_isolation_level from information_schema.innodb_trx"
                                            " where trx_mysql_thread_id = connection_id()"))
                      .value(0, 0)
                      ->toByteArray(),
                  "READ COMMITTED");
        // Nobody else sees it before the commit.
        EXPECT_EQ(rows(), QStringLiteral("0"));
        if (commit)
            connection.commit();
        else
            connection.rollback();
        EXPECT_FALSE(connection.inTransaction());
        EXPECT_EQ(rows(), commit ? QStringLiteral("1") : QStringLiteral("0"));
        // The same three values after either ending: no transaction open, the level found at the
        // start, and autocommit on again.
        const db::ResultSet session = connection.query(
            QStringLiteral("select @@in_transaction, @@tx_isolation, @@autocommit"));
        EXPECT_EQ(session.value(0, 0)->toByteArray(), "0");
        EXPECT_EQ(session.value(0, 1)->toByteArray(), usual);
        EXPECT_EQ(session.value(0, 2)->toByteArray(), "1");
    }
}

// What happened inside a transaction, and whether the server still holds it
// open: an error of one statement undoes that statement only, a deadlock
// undoes everything, even with statements run after it.
struct StandingCase {
    const char* name;
    // Runs inside the transaction on `ours`, with `other` free to lock.
    std::function<void(db::Connection& ours, db::Connection& other)> inside;
    // What transactionStands() has to answer once inside has run.
    bool stands;
    // "NULL" means no rows: group_concat over nothing is SQL's NULL, for which the test puts in
    // that word.
    const char* rowsLeft; // the table's rows as `ours` sees them afterwards
};

void PrintTo(const StandingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransactionStanding : public testing::TestWithParam<StandingCase> {};

TEST_P(TransactionStanding, IsToldByTheServer)
{
    const StandingCase& c = GetParam();
    TestDatabases dbs;
    // deadlock() locks the two rows of tranca, and lastro only takes the bulk that gives the other
    // side more to undo. Both need InnoDB for row locks and rollback.
    dbs.cloud(
        QStringLiteral("create table tranca (id int primary key) engine=InnoDB; insert into tranca values (1), (2);"
                       "create table lastro (id int) engine=InnoDB"));
    db::Connection ours;
    ours.settings() = dbs.cloudSettings();
    db::Connection other;
    other.settings() = dbs.cloudSettings();
    // Nothing has been connected or begun yet, so there is no transaction to stand.
    EXPECT_FALSE(ours.transactionStands());
    ours.begin(db::Connection::Isolation::ReadCommitted);
    // The row that tells what became of the transaction: it is still seen as "1" if the
    // transaction lives, and gone if the server undid it.
    ours.execute(QStringLiteral("insert into notas (cnpj) values ('1')"));
    c.inside(ours, other);
    EXPECT_EQ(ours.transactionStands(), c.stands);
    // Asked through ours, which also sees its own rows before they are committed; any other
    // session would see none.
    EXPECT_EQ(
        ours.query(QStringLiteral("select group_concat(cnpj order by cnpj) from notas")).value(0, 0).value_or("NULL"),
        QByteArray(c.rowsLeft));
    // Must be accepted even when the server has already ended the transaction. After
    // afterADeadlockAndMoreStatements it also has to take back the row '3', so the table is empty
    // in every case.
    ours.rollback();
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from notas")), QStringList{QStringLiteral("0")});
}

// Ours waits for a lock the other holds, then the other, with far more to
// undo, asks for one ours holds: the server gives up on ours.
void deadlock(db::Connection& ours, db::Connection& other)
{
    other.begin(db::Connection::Isolation::ReadCommitted);
    // InnoDB ends the transaction with less to undo. With 20000 rows here against the single row
    // of ours, the choice always falls on ours and the test has one outcome. The numbers come from
    // MariaDB's sequence tables.
    other.execute(QStringLiteral("insert into lastro select seq from seq_1_to_20000"));
    // The other now holds row 2 and ours, by the next statement, row 1. Each then asks for the row
    // the other one has, which closes the circle.
    other.execute(QStringLiteral("select id from tranca where id = 2 for update"));
    ours.execute(QStringLiteral("select id from tranca where id = 1 for update"));
    // Sent without waiting for the answer: a call that waited would block this only thread for
    // good, since the lock on row 2 is freed by the other connection alone, and that is driven
    // from here too.
    ours.send(QStringLiteral("select id from tranca where id = 2 for update"));
    // The other's statement waits until the server has ended ours.
    other.execute(QStringLiteral("select id from tranca where id = 1 for update"));
    try {
        // Collects the answer to the statement sent above, which has to be the deadlock error
        // 1213.
        ours.receive();
        ADD_FAILURE() << "no deadlock";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), 1213u) << error.message().toStdString();
    }
    // Undoes the 20000 rows and frees both locks, so ours can go on working in the case that runs
    // more statements.
    other.rollback();
}

INSTANTIATE_TEST_SUITE_P(
    Connection, TransactionStanding,
    testing::Values(StandingCase{"afterItsOwnStatements", [](db::Connection&, db::Connection&) {}, true, "1"},
                    StandingCase{"afterAStatementRefused",
                                 [](db::Connection& ours, db::Connection&) {
                                     // The test's own insert already took id 1, so this one is
                                     // refused as a duplicate. Only this statement is undone: the
                                     // transaction stands and the row '1' is left.
                                     EXPECT_THROW(ours.execute(
                                                      QStringLiteral("insert into notas (id, cnpj) values (1, '2')")),
                                                  db::Error);
                                 },
                                 true, "1"},
                    StandingCase{"afterADeadlock", deadlock, false, "NULL"},
                    // Statements after the deadlock run in a transaction of their own.
                    StandingCase{"afterADeadlockAndMoreStatements",
                                 [](db::Connection& ours, db::Connection& other) {
                                     // The row '3' is there and not yet committed, but it belongs
                                     // to a transaction begun after the deadlock. The one the test
                                     // started is gone with its row '1', so the answer must be
                                     // false.
                                     deadlock(ours, other);
                                     ours.execute(QStringLiteral("insert into notas (cnpj) values ('3')"));
                                 },
                                 false, "3"}),
    support::CaseName());

// The rest of a transaction whose session was lost must not run on a new
// session, each statement committed on its own.
TEST(Connection, ASessionLostInsideATransactionIsNotReplacedUntilItIsRolledBack)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    connection.begin(db::Connection::Isolation::ReadCommitted);
    connection.execute(QStringLiteral("insert into notas (cnpj) values ('1')"));
    const qint64 id = connection.query(QStringLiteral("select connection_id()")).value(0, 0)->toLongLong();
    // Ended from outside in the middle of the transaction; the server then undoes the row '1'.
    dbs.admin().execute(QStringLiteral("KILL %1").arg(id));

    EXPECT_THROW(connection.execute(QStringLiteral("insert into notas (cnpj) values ('2')")), db::Error);
    // This second failure is the point of the test. Outside a transaction the next use would open
    // a new session, and there '3' would be committed alone, without the '1' that belonged with
    // it.
    EXPECT_THROW(connection.execute(QStringLiteral("insert into notas (cnpj) values ('3')")), db::Error);
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from notas")), QStringList{QStringLiteral("0")});

    // Only rollback() ends the lost transaction for the client. After it the next statement
    // connects again, and '4' is committed on its own as usual.
    connection.rollback();
    connection.execute(QStringLiteral("insert into notas (cnpj) values ('4')"));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cnpj from notas")), QStringList{QStringLiteral("4")});
}

// Statements sent ahead of their answers: each answer, and each error with
// its own statement, comes back in the order they were sent.
TEST(Connection, StatementsSentAheadAreAnsweredInOrder)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    // The second statement repeats the key 1, so the answers have to be taken, refused, taken.
    const QStringList statements{QStringLiteral("insert into notas (id, cnpj) values (1, 'a')"),
                                 QStringLiteral("insert into notas (id, cnpj) values (1, 'b')"),
                                 QStringLiteral("insert into notas (id, cnpj) values (2, 'c')")};
    for (const QString& statement : statements)
        connection.send(statement);
    EXPECT_EQ(connection.unanswered(), 3u);
    // Nothing else may cut in while answers are on their way.
    EXPECT_THROW(connection.query(QStringLiteral("select 1")), db::Error);

    // finish() takes one answer, the oldest still waiting, so it has to be called once for each
    // statement sent.
    EXPECT_NO_THROW(connection.finish());
    try {
        connection.finish();
        ADD_FAILURE() << "the duplicate key was taken";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), 1062u);
        // The error names the statement it belongs to, though the third had also been sent by the
        // time it was read.
        EXPECT_EQ(error.statement(), statements[1]);
    }
    // A refused statement doesn't hold back those sent after it; outside a transaction each stands
    // alone, which leaves 'a' and 'c' in the table.
    EXPECT_NO_THROW(connection.finish());
    EXPECT_EQ(connection.unanswered(), 0u);
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cnpj from notas order by id")),
              (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // With no answers outstanding ordinary queries are allowed again.
    EXPECT_EQ(connection.query(QStringLiteral("select 1")).value(0, 0)->toByteArray(), "1");
}

// A query sent ahead, so that other work goes on while the server runs it:
// its rows come with its answer, in turn with the statements around it.
TEST(Connection, RowsOfAStatementSentAheadComeWithItsAnswer)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.cloudSettings();
    db::Query query(QStringLiteral("qryEu"), connection);
    query.addSql(QStringLiteral("select 'a' as letra union all select 'b'"));
    // Only the text goes out here; the query itself stays closed until it is given its rows.
    connection.send(query.statement());
    connection.send(QStringLiteral("insert into notas (id, cnpj) values (1, 'a')"));
    connection.send(QStringLiteral("select nada from lugar_nenhum"));

    // Opens the query on rows that have already arrived, in place of running its statement a
    // second time.
    query.open(connection.receive());
    EXPECT_EQ(query.recordCount(), 2u);
    // An opened query stands on its first row, 'a', so one step leads to 'b'.
    query.next();
    EXPECT_EQ(query.fieldByName(QStringLiteral("letra")).asString(), QStringLiteral("b"));
    // The insert has no rows but does have an answer, and it must be taken in its turn, or the
    // receive() below would get this one and not the error.
    EXPECT_NO_THROW(connection.finish());
    try {
        connection.receive();
        ADD_FAILURE() << "a missing table gave rows";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), 1146u);
        EXPECT_EQ(error.statement(), QStringLiteral("select nada from lugar_nenhum"));
    }
    try {
        // A fourth receive() for three statements sent: it must raise at once, as waiting for the
        // server would never end.
        connection.receive();
        ADD_FAILURE() << "an answer came to nothing sent";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Nenhum comando enviado aguarda resposta"));
    }
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cnpj from notas")), QStringList{QStringLiteral("a")});
}

TEST(Connection, ErrorsCarryTheServersMessageNumberStateAndStatement)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    db::Query query(QStringLiteral("qryEu"), connection);
    // Misspelt on purpose, so that the server's parser refuses it.
    query.addSql(QStringLiteral("selec * from cadempresa"));
    try {
        query.open();
        FAIL() << "opened";
    } catch (const db::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("You have an error in your SQL syntax")))
            << error.message().toStdString();
        EXPECT_EQ(error.code(), 1064u);
        EXPECT_EQ(error.sqlState(), QStringLiteral("42000"));
        EXPECT_EQ(error.statement(), QStringLiteral("selec * from cadempresa"));
    }
    // The same query object takes a new statement after the failed one; the old text has to be
    // cleared first.
    query.clearSql();
    // The table already has this column, so the server refuses and the table stays as it was.
    query.addSql(QStringLiteral("alter table cadcomunicado add Enviado char(1)"));
    try {
        query.execSql();
        FAIL() << "executed";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Duplicate column name 'Enviado'"));
    }
}

TEST(Connection, AServerThatNeverAnswersFailsWithinTheTimeouts)
{
    QTcpServer silent; // accepts connections and never says a word
    // The operating system completes the TCP handshake for a listening socket by itself, so the
    // connection is made and what never comes is the server's greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    db::Connection connection;
    connection.settings() = support::testServer();
    connection.settings().port = silent.serverPort();
    // One second each, because either may be the one that ends the wait.
    connection.settings().connectTimeout = 1;
    connection.settings().readTimeout = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(connection.connect(), db::Error);
    // Far more than the timeouts add up to, so a slow machine still passes and a connect that
    // hangs does not.
    EXPECT_LT(clock.elapsed(), 30'000);
}

struct EscapeCase {
    const char* name;
    const char* text;
};

void PrintTo(const EscapeCase& c, std::ostream* out)
{
    *out << c.name;
}

class EscapedText : public testing::TestWithParam<EscapeCase> {};

// Text placed between apostrophes after escape() reaches the server as it
// is, whatever it holds, also when the session takes backslashes literally.
TEST_P(EscapedText, ComesBackUnchanged)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    const QString hostile = QString::fromUtf8(GetParam().text);
    // Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character and an apostrophe can only
    // be written doubled. DEFAULT is a keyword and stays bare, while the name of the mode is a
    // string and brings its own apostrophes.
    for (const char* mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
        connection.execute(QStringLiteral("SET SESSION sql_mode = %1").arg(QLatin1String(mode)));
        db::Query query(QStringLiteral("qryEu"), connection);
        // Must come after the mode is set, as the right result depends on it: a\b has to be sent
        // with the backslash doubled in the usual mode, but as it is when backslashes are literal.
        query.addSql(QStringLiteral("select '%1' as texto").arg(connection.escape(hostile)));
        query.open();
        EXPECT_EQ(query.fieldByName(QStringLiteral("texto")).asString(), hostile) << mode;
    }
}

// backslashBeforeAnApostrophe shows why both characters count. If only the apostrophe were
// doubled, the usual mode would take the backslash with the first apostrophe as one character, and
// the second apostrophe would end the string too early.
INSTANTIATE_TEST_SUITE_P(Hostile, EscapedText,
                         testing::Values(EscapeCase{"apostropheAndAccent", "D'ÁVILA"},
                                         EscapeCase{"backslashBeforeAnApostrophe", "\\' or 1=1 -- "},
                                         EscapeCase{"backslash", "a\\b"}, EscapeCase{"lineBreak", "linha\r\nquebrada"},
                                         EscapeCase{"likeWildcards", "100% _certo_"},
                                         EscapeCase{"doubleQuotes", "\"aspas\""},
                                         EscapeCase{"accentsEmojiAndArabic", "Ação 😀 مرحبا"},
                                         EscapeCase{"statementAfterAnApostrophe", "'; drop table cadcliente; --"}),
                         support::CaseName());

struct BoundQueryCase {
    const char* name;
    const char* expression; // of the one "?" bound to `parameter`
    db::Cell parameter;
    // No value stands for SQL's NULL, as in nullParameter.
    db::Cell expected; // as the server writes the value in text
};

void PrintTo(const BoundQueryCase& c, std::ostream* out)
{
    *out << c.name;
}

class BoundQuery : public testing::TestWithParam<BoundQueryCase> {};

// The rows of a statement with bound values come back as the text the
// server writes for them, whatever their type or length.
TEST_P(BoundQuery, ReturnsTheServersTextOfEachValue)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    // The second row is NULL in both columns and comes right after one with values, so nothing of
    // the first row may linger in it.
    const db::ResultSet result =
        connection.queryBound(QStringLiteral("select %1 as valor, 'fixo' as outro union all select null, null")
                                  .arg(QLatin1String(GetParam().expression)),
                              {GetParam().parameter});
    ASSERT_EQ(result.rowCount(), 2u);
    ASSERT_EQ(result.columns().size(), 2u);
    EXPECT_EQ(result.columns()[0].name, QStringLiteral("valor"));
    const auto valor = result.value(0, 0);
    // Turned into a Cell so that NULL and text are compared in one go; reading the bytes of a NULL
    // directly would have nothing to read.
    EXPECT_EQ(valor ? db::Cell(valor->toByteArray()) : db::Cell(), GetParam().expected);
    EXPECT_EQ(result.value(0, 1)->toByteArray(), QByteArrayLiteral("fixo"));
    EXPECT_FALSE(result.value(1, 0));
    EXPECT_FALSE(result.value(1, 1));
}

// longerThanAFirstBuffer asks for 3 times 100, so 300 bytes from a parameter of 3. bytesWithAZero
// gives its length of 3 explicitly, as QByteArray would otherwise stop at the zero and hold only
// "a". time(3) always writes three decimals, so 14:05:09 comes back as 14:05:09.000.
INSTANTIATE_TEST_SUITE_P(Values, BoundQuery,
                         testing::Values(BoundQueryCase{"text", "?", QByteArray("Ação 😀"), QByteArray("Ação 😀")},
                                         BoundQueryCase{"nullParameter", "?", std::nullopt, std::nullopt},
                                         BoundQueryCase{"longerThanAFirstBuffer", "repeat(?, 100)", QByteArray("abc"),
                                                        QByteArray("abc").repeated(100)},
                                         BoundQueryCase{"bytesWithAZero", "?", QByteArray("a\0b", 3),
                                                        QByteArray("a\0b", 3)},
                                         BoundQueryCase{"integer", "? + 1", QByteArray("41"), QByteArray("42")},
                                         BoundQueryCase{"timeWithFractions", "cast(? as time(3))",
                                                        QByteArray("14:05:09"), QByteArray("14:05:09.000")},
                                         BoundQueryCase{"comparedByTheServer", "cast(? as time(3)) = '14:05:09'",
                                                        QByteArray("14:05:09"), QByteArray("1")}),
                         support::CaseName());

TEST(Connection, TellsItsSessionAndServerApart)
{
    TestDatabases dbs;
    db::Connection first;
    first.settings() = dbs.localSettings();
    db::Connection second;
    second.settings() = dbs.localSettings();
    // A copy taken now, so it still holds the old id when first has a new session at the end of
    // the test.
    const db::SessionIdentity one = first.schema().session();
    EXPECT_EQ(one.id, first.query(QStringLiteral("select connection_id()")).value(0, 0)->toByteArray().toULongLong());
    EXPECT_FALSE(one.server.isEmpty());
    // Two sessions on one server agree on the server and differ in the id; neither value alone
    // would tell both things.
    EXPECT_EQ(second.schema().session().server, one.server);
    EXPECT_NE(second.schema().session().id, one.id);
    first.disconnect();
    // The id belongs to the session and not to the Connection object: after disconnect() the same
    // object connects again and gets another one.
    EXPECT_NE(first.schema().session().id, one.id);
}

TEST(Connection, NeverSendsALocalFileWhenTheServerAsksForOne)
{
    // A server may answer any statement by asking for a file of the client's
    // choosing; a compromised cloud would ask for the settings file and its
    // passwords. The server here is willing: only the client can say no.
    TestDatabases dbs;
    // Without this the server itself would refuse the statement, and the test would pass whatever
    // the client did.
    dbs.admin().execute(QStringLiteral("SET GLOBAL local_infile = 1"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString secret = folder.filePath(QStringLiteral("peraluz.ini"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("password=4061748\n");
    file.close();

    for (const db::ConnectionSettings& settings : {dbs.localSettings(), dbs.cloudSettings()}) {
        db::Connection connection;
        connection.settings() = settings;
        connection.execute(QStringLiteral("CREATE TABLE furto (linha TEXT)"));
        // Had the client sent the file, its one line would now be a row in furto; the count of 0
        // below shows that nothing got through before the error.
        EXPECT_THROW(connection.execute(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE furto").arg(secret)),
                     db::Error);
        EXPECT_EQ(connection.query(QStringLiteral("SELECT COUNT(*) FROM furto")).value(0, 0)->toByteArray(), "0");
    }
}

TEST(Connection, TalksUtf8mb4SoAccentsAndEmojiSurvive)
{
    TestDatabases dbs;
    const QString text = QStringLiteral("São João d'Ávila ª º 😀");
    // Written through dbs and read back through connection, with the apostrophe doubled as SQL
    // asks. The emoji takes four bytes in UTF-8, one more than the server's older three-byte utf8
    // can hold.
    dbs.local(QStringLiteral("insert into cadempresa (fantasia) values ('São João d''Ávila ª º 😀')"));
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    db::Query query(QStringLiteral("qryEmpresa"), connection);
    query.addSql(QStringLiteral("select * from cadempresa"));
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("fantasia")).asString(), text);
}

// With compress on, the session is compressed (the server says so), and
// statements and results far larger than one compressed packet travel
// whole, both ways; with it off the session is plain.
TEST(Connection, CompressesTheSessionOnlyWhenAsked)
{
    TestDatabases dbs;
    for (const bool compress : {false, true}) {
        db::Connection connection;
        connection.settings() = dbs.localSettings();
        connection.settings().compress = compress;
        // The row returned has the variable's name in column 0 and its value in column 1.
        const db::ResultSet status = connection.query(QStringLiteral("show session status like 'Compression'"));
        EXPECT_EQ(status.value(0, 1)->toByteArray(), compress ? QByteArray("ON") : QByteArray("OFF"));

        QString text;
        // Every piece has its own number, so a block that was lost, repeated or out of place would
        // change the text.
        for (int i = 0; text.size() < 3'000'000; ++i)
            text += QStringLiteral("Ação nº %1; ").arg(i);
        // A temporary table lives and dies with its session, so the second round can use the same
        // name.
        connection.execute(QStringLiteral("create temporary table grande (texto longtext)"));
        connection.execute(QStringLiteral("insert into grande values ('%1')").arg(text));
        const db::ResultSet back = connection.query(QStringLiteral("select texto, length(texto) from grande"));
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts of three million
        // characters on a failure.
        EXPECT_TRUE(QString::fromUtf8(back.value(0, 0)->toByteArray()) == text) << "compress " << compress;
        // length() counts bytes on the server, so it is held against the UTF-8 size; text.size()
        // counts UTF-16 units and is smaller, as the accented letters take two bytes each.
        EXPECT_EQ(back.value(0, 1)->toByteArray().toLongLong(), text.toUtf8().size());
    }
}

} // namespace
