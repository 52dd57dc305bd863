// Hostile text wherever outside text reaches a statement: the device search,
// the student name, the announcement memo, and the values the grade
// publication and the IMEI assignment read from the databases. Each value
// must either give the right result or a clear error, and must never change
// a statement: the server's general log for the window's sessions shows only
// the job's own statements, with the value inside a literal.
//
// Every case runs twice: with the server's default escaping, and with both of
// the window's sessions in NO_BACKSLASH_ESCAPES mode, where a backslash is an
// ordinary character and only apostrophes may be doubled.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "text/Normalizacao.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using support::WindowFixture;

// The mode steers two things that have to agree: whether the hook in openWindow changes the
// session's sql_mode, and whether dissect reads a backslash as an escape. If they differed, the
// log would be taken apart by rules the server did not use.
enum class Mode { Default, NoBackslashEscapes };

// One row of the parameter table. The value plays several parts: search text, stored name, phone,
// announcement, grade text, CNPJ and IMEI, depending on the test.
struct Hostile {
    std::string name;
    // Held as UTF-16 text. The tests convert it to UTF-8 where they compare it with what a
    // database or the log holds.
    QString value;
    // The devices a search for the value lists, by code (the students, 1 to
    // 6, likewise). The search text is a LIKE pattern: % and _ are wildcards
    // and a backslash makes the next character literal, in both modes (the
    // server keeps the backslash as LIKE's escape character even with
    // NO_BACKSLASH_ESCAPES). The comparison ignores case and accents
    // (utf8mb4_general_ci).
    const char* found;
    // Has a default so that the rows of the table can leave it out; hostileValues sets it on each
    // row afterwards.
    Mode mode = Mode::Default;
};

// The table would otherwise print every character of the long value.
[[maybe_unused]] void PrintTo(const Hostile& hostile, std::ostream* out)
{
    *out << hostile.name << " (" << hostile.value.size() << " characters)";
}

// Builds the same values for either mode, so a difference between the two runs comes from the
// escaping and not from the input.
std::vector<Hostile> hostileValues(Mode mode)
{
    // The NUL stands in the middle of the text: code that treated it as the end of a string would
    // lose DEPOIS, and the comparisons would show it.
    QString nul = QStringLiteral("ANTES");
    nul += QChar(0);
    nul += QStringLiteral("DEPOIS");
    // The character 0x1a is the one the server also writes as the escape \Z, which unescaped()
    // turns back into this byte.
    QString ctrlZ = QStringLiteral("FIM");
    ctrlZ += QChar(0x1a);
    ctrlZ += QStringLiteral("DO ARQUIVO");

    // The lists follow from names() and the pattern %VALUE%. D'ÁVILA finds 1 and 2, which contain
    // it, 3 because Á equals A, and 7 by its phone. The text a\b is the pattern for AB, which only
    // JACOB ABREU (6) contains. A trailing backslash makes the closing % literal, so a name would
    // have to end in X% and none does. A lone % or _ finds every device but 8, whose phone and
    // owner are NULL.
    std::vector<Hostile> table{
        {"apostrophe", QStringLiteral("D'ÁVILA"), "1|2|3|7"},
        {"backslash", QStringLiteral("a\\b"), "6"},
        {"trailingBackslash", QStringLiteral("x\\"), ""},
        {"percent", QStringLiteral("%"), "1|2|3|4|5|6|7"},
        {"underscore", QStringLiteral("_"), "1|2|3|4|5|6|7"},
        {"nul", nul, "1|2|7"},
        {"ctrlZ", ctrlZ, "1|2|7"},
        {"lineBreaks", QStringLiteral("a\r\nb"), "1|2|7"},
        {"hundredThousandCharacters", QStringLiteral("D'ÁVILA ").repeated(12500), "1|2|7"},
        {"emoji", QStringLiteral("😀👨‍👩‍👧"), "1|2|7"},
        {"rightToLeft", QStringLiteral("مرحبا שלום"), "1|2|7"},
        {"orOneEqualsOne", QStringLiteral("' or 1=1 -- "), "1|2|7"},
        {"dropTable", QStringLiteral("'; drop table cadcliente; --"), "1|2|7"},
        {"sleep", QStringLiteral("\\'; select sleep(5); -- "), "1|2|7"},
        {"doubleQuotes", QStringLiteral("\" or \"\"=\""), "1|2|7"},
    };
    // The mode is stamped on afterwards, which keeps the rows above identical for both
    // instantiations.
    for (Hostile& hostile : table)
        hostile.mode = mode;
    return table;
}

// Adds to the session's modes instead of replacing them, so the server's other settings stay in
// force. The same constant is compared with the log in expectStatementsUnchanged, so the hook must
// execute exactly this text.
const QString noBackslashEscapes = QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");

// A value written into a statement of the test's own as hexadecimal, so that
// setting up never depends on the escaping under test.
QString sqlText(const QString& value)
{
    // A null QString becomes the SQL NULL, without quotes, so a setup statement can store a
    // missing value.
    if (value.isNull())
        return QStringLiteral("NULL");
    // Hexadecimal digits contain no apostrophe, backslash, semicolon or percent sign, so the
    // result reads the same in both modes and a later arg() finds no placeholder in it. For
    // example, D' becomes CONVERT(X'4427' USING utf8mb4).
    return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(value.toUtf8().toHex()));
}

// Compares bytes, telling where they first differ rather than printing
// values of a hundred thousand characters.
testing::AssertionResult sameBytes(const db::Cell& actual, const QString& expected)
{
    // NULL fails even when the expected text has no characters. The grades test relies on this:
    // the two guardian columns without an IMEI must hold text of length zero, not NULL.
    if (!actual)
        return testing::AssertionFailure() << "NULL instead of " << expected.size() << " characters";
    // The comparison is on UTF-8 bytes, so neither a collation nor Unicode equivalence can make
    // two different texts pass as equal.
    const QByteArray wanted = expected.toUtf8();
    if (*actual == wanted)
        return testing::AssertionSuccess();
    // Stops at the first difference or at the end of the shorter value. If one value is a prefix
    // of the other, the position reported is the length of the shorter one.
    qsizetype at = 0;
    while (at < actual->size() && at < wanted.size() && actual->at(at) == wanted.at(at))
        ++at;
    // Shows at most 24 bytes from each side, in hexadecimal, so that control characters and broken
    // UTF-8 stay readable in the test's output.
    return testing::AssertionFailure() << actual->size() << " bytes instead of " << wanted.size()
                                       << ", first difference at byte " << at << ": got "
                                       << actual->mid(at, 24).toHex(' ').toStdString() << ", expected "
                                       << wanted.mid(at, 24).toHex(' ').toStdString();
}

// What RetiraAcentuacao leaves is upper-cased for the shift: the letters a to z only.
QString upperAZ(QString text)
{
    // QString::toUpper would also change letters outside a to z, so the range is tested by hand.
    // Characters such as Arabic letters or a remaining accent pass through unchanged.
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return text;
}

// A guardian slot counts as filled with more than five characters.
QString slotHolding(const QString& value)
{
    // Values of five characters or fewer get a prefix that makes them long enough: a\b has three
    // and becomes 351000a\b, while D'ÁVILA has seven and stays as it is. Only the length test uses
    // the trimmed text; the value returned keeps its spaces.
    return value.trimmed().size() > 5 ? value : QStringLiteral("351000") + value;
}

// A statement as the server received it: its text outside literals, and the
// literals as the server reads them.
struct Dissected {
    // Each literal is replaced by a single question mark, so a value can appear here only if it
    // broke out of its quotes. Names in backquotes are kept as written.
    QByteArray skeleton;
    // In the order of the statement, with escapes and doubled quotes already resolved, so they can
    // be compared directly with the value that was meant.
    std::vector<QByteArray> literals;
    // Turns false when a quote is opened and the statement ends before it is closed.
    bool complete = true;
};

// Gives what the server makes of a backslash followed by this character. It is called only while
// backslash escapes are on.
QByteArray unescaped(char escaped)
{
    switch (escaped) {
    case '0':
        return QByteArray(1, '\0');
    case 'b':
        return QByteArray(1, '\b');
    case 'n':
        return QByteArray(1, '\n');
    case 'r':
        return QByteArray(1, '\r');
    case 't':
        return QByteArray(1, '\t');
    case 'Z':
        return QByteArray(1, '\x1a');
    // The server leaves the backslash in front of % and _ so that LIKE can still see it; the
    // result here is therefore two characters, not one.
    case '%':
        return QByteArrayLiteral("\\%");
    case '_':
        return QByteArrayLiteral("\\_");
    default:
        return QByteArray(1, escaped);
    }
}

// Reads the statement once from left to right with i as the only position, and each branch moves i
// forward, so the loop ends on any input. For example, cliente like '%D''AVILA%' gives the
// skeleton cliente like ? and the literal %D'AVILA%. SQL comments get no treatment of their own:
// their text lands in the skeleton, where expectStatementsUnchanged looks for it.
Dissected dissect(const QByteArray& sql, bool backslashEscapes)
{
    Dissected result;
    qsizetype i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        // Both kinds of quote open a literal. Remembering which one in c matters: inside '...' a
        // double quote is ordinary text, and the other way round.
        if (c == '\'' || c == '"') {
            QByteArray literal;
            bool closed = false;
            ++i;
            while (i < sql.size()) {
                const char d = sql[i];
                // Tested before the closing quote, since otherwise the apostrophe in \' would end
                // the literal. A backslash as the very last byte has nothing to escape; it is
                // taken as text and the literal remains open.
                if (backslashEscapes && d == '\\' && i + 1 < sql.size()) {
                    literal += unescaped(sql[i + 1]);
                    i += 2;
                } else if (d == c && i + 1 < sql.size() && sql[i + 1] == c) {
                    // A doubled quote stands for one quote inside the literal. This branch must
                    // come before the one for a single quote, or '' would be read as the end of
                    // one literal and the start of another.
                    literal += c;
                    i += 2;
                } else if (d == c) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    literal += d;
                    ++i;
                }
            }
            // One open literal marks the whole statement, and no later one can set it back. The
            // unfinished text is still recorded below, so it can take part in the checks.
            result.complete = result.complete && closed;
            result.literals.push_back(literal);
            result.skeleton += '?';
        } else if (c == '`') {
            // A name in backquotes is copied whole, so a quote character within it does not open a
            // literal. A doubled backquote belongs to the name and does not end it.
            const qsizetype start = i++;
            while (i < sql.size()) {
                if (sql[i] == '`' && i + 1 < sql.size() && sql[i + 1] == '`')
                    i += 2;
                else if (sql[i++] == '`')
                    break;
            }
            result.skeleton += sql.mid(start, i - start);
        } else {
            result.skeleton += c;
            ++i;
        }
    }
    return result;
}

// The log's table keeps its text in utf8mb3, so the server writes a
// character of four UTF-8 bytes (an emoji) as the text \xF0\x9F\x98\x80.
// This puts such characters back as they were sent.
QByteArray withFourByteCharacters(const QByteArray& logged)
{
    // Reads the four characters \xHH at a position as one byte. It gives -1 where they do not
    // stand there or the text is too short, and -1 fails the range checks below.
    const auto byteAt = [&logged](qsizetype at) -> int {
        if (at + 4 > logged.size() || logged[at] != '\\' || logged[at + 1] != 'x')
            return -1;
        bool ok = false;
        const int byte = logged.mid(at + 2, 2).toInt(&ok, 16);
        return ok ? byte : -1;
    };
    QByteArray restored;
    restored.reserve(logged.size());
    qsizetype i = 0;
    while (i < logged.size()) {
        const int first = byteAt(i);
        // F0 to F4 are the bytes that can begin a four-byte UTF-8 character, and each of the next
        // three must lie between 80 and BF. Anything else stays as logged, so a written \x41 is
        // not turned into a letter.
        bool character = first >= 0xf0 && first <= 0xf4;
        for (int k = 1; character && k < 4; ++k) {
            const int next = byteAt(i + 4 * k);
            character = next >= 0x80 && next <= 0xbf;
        }
        if (character) {
            for (int k = 0; k < 4; ++k)
                restored += static_cast<char>(byteAt(i + 4 * k));
            // Four bytes written as four characters each: the 16 characters \xF0\x9F\x98\x80
            // become the 4 bytes of one emoji.
            i += 16;
        } else {
            restored += logged[i++];
        }
    }
    return restored;
}

// The server's general log, in its table, while any test of this program
// needs it. Tests may run in parallel against one server: they register
// under a lock, and the last one out puts the log back as it found it (and
// empties the table it filled).
class GeneralLog {
public:
    // Everything that reads or changes the shared tables and the global settings runs inside one
    // locked() call. A second test starting at the same moment therefore sees either no user at
    // all or a log that is fully switched on.
    GeneralLog()
    {
        connection_.settings() = support::testServer();
        connection_.connect();
        locked([this] {
            connection_.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS peraluz_general_log"));
            connection_.execute(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS peraluz_general_log.users (connection BIGINT UNSIGNED PRIMARY KEY)"));
            connection_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_general_log.saved"
                                               " (general_log INT NOT NULL, log_output VARCHAR(64) NOT NULL)"));
            // Has to come before the count: a row left by a session that is gone would make this
            // test believe the log is in use, and the server's settings would not be recorded.
            forgetGoneUsers();
            // Only the first user records the settings. A later one would record the state that
            // the first had already switched on, and the log would then stay on for good.
            if (users() == 0) {
                // Clears what an earlier round left, so that the table holds exactly one row; the
                // destructor accepts no other number.
                connection_.execute(QStringLiteral("DELETE FROM peraluz_general_log.saved"));
                connection_.execute(QStringLiteral("INSERT INTO peraluz_general_log.saved"
                                                   " SELECT @@global.general_log, @@global.log_output"));
            }
            // The row is keyed by this session's number, which lets forgetGoneUsers drop it once
            // the session has ended.
            connection_.execute(QStringLiteral("INSERT INTO peraluz_general_log.users VALUES (CONNECTION_ID())"));
            // Adds the table to the log's targets and keeps those already there: FILE becomes
            // FILE,TABLE, a setting that contains TABLE stays as it is, and NONE is replaced by
            // TABLE.
            connection_.execute(QStringLiteral(
                "SET GLOBAL log_output = IF(FIND_IN_SET('TABLE', @@global.log_output), @@global.log_output,"
                " IF(@@global.log_output = 'NONE', 'TABLE', CONCAT(@@global.log_output, ',TABLE')))"));
            connection_.execute(QStringLiteral("SET GLOBAL general_log = 1"));
        });
        // Uses the server's clock, the one that also stamps the log, so a clock difference with
        // the test's machine does not matter. It is taken after the log is on, with microseconds.
        since_ = text(connection_.query(QStringLiteral("SELECT NOW(6)")), 0, 0);
    }

    ~GeneralLog()
    {
        // An exception leaving a destructor would end the whole test program. Here it is reported
        // as a failure of the test instead.
        try {
            locked([this] {
                // The own row goes first, so that the count below tells whether anybody else still
                // needs the log.
                connection_.execute(QStringLiteral("DELETE FROM peraluz_general_log.users WHERE connection = CONNECTION_ID()"));
                forgetGoneUsers();
                // Leaves only the lambda; locked() still releases the lock. The remaining user
                // with the last destructor then restores the settings.
                if (users() > 0)
                    return;
                const db::ResultSet saved = connection_.query(
                    QStringLiteral("SELECT general_log, log_output FROM peraluz_general_log.saved"));
                // Without exactly one saved row the fallback is a log that is off and writes to a
                // file.
                const bool wasOn = saved.rowCount() == 1 && text(saved, 0, 0) != QLatin1String("0");
                const QString output = saved.rowCount() == 1 ? text(saved, 0, 1) : QStringLiteral("FILE");
                // The log is switched off or left on before its target changes, and the table is
                // emptied last, when the log was off at the start. If it was on, its rows may not
                // be this program's and are kept.
                connection_.execute(QStringLiteral("SET GLOBAL general_log = %1").arg(wasOn ? 1 : 0));
                connection_.execute(QStringLiteral("SET GLOBAL log_output = '%1'").arg(output));
                if (!wasOn)
                    connection_.execute(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
            });
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the general log could not be switched back: " << error.what();
        }
    }

    struct Entry {
        QString thread;
        QString command;
        // Kept as bytes, since dissect works on bytes and some values contain NUL or other control
        // characters.
        QByteArray statement;
    };

    // The statements of these sessions since the log was switched on, in order.
    std::vector<Entry> statements(const QStringList& threads)
    {
        std::vector<Entry> entries;
        // With no sessions the condition would read IN (), which is a syntax error.
        if (threads.isEmpty())
            return entries;
        // The thread filter leaves out this object's own queries and those of tests running in
        // parallel. The command filter drops entries such as connecting and quitting, which carry
        // no statement.
        const db::ResultSet rows = connection_.query(
            QStringLiteral("SELECT thread_id, command_type, argument FROM mysql.general_log"
                           " WHERE event_time >= '%1' AND thread_id IN (%2)"
                           " AND command_type IN ('Query', 'Prepare', 'Execute') ORDER BY event_time")
                .arg(since_, threads.join(QLatin1Char(','))));
        for (std::size_t row = 0; row < rows.rowCount(); ++row) {
            // A NULL argument becomes an empty statement, so the entry is still returned.
            const auto argument = rows.value(row, 2);
            entries.push_back({text(rows, row, 0), text(rows, row, 1),
                               argument ? withFourByteCharacters(argument->toByteArray()) : QByteArray()});
        }
        return entries;
    }

private:
    static QString text(const db::ResultSet& result, std::size_t row, std::size_t column)
    {
        // NULL becomes a null QString. Callers that compare with a fixed text, as locked() does,
        // thereby treat NULL as not equal.
        const auto value = result.value(row, column);
        return value ? QString::fromUtf8(value->toByteArray()) : QString();
    }

    template <typename Body>
    void locked(Body body)
    {
        // GET_LOCK waits up to 60 seconds and answers 1 when the lock is held, 0 when the time ran
        // out and NULL on an error. Anything but 1 throws before the body has run.
        const db::ResultSet lock = connection_.query(QStringLiteral("SELECT GET_LOCK('peraluz_general_log', 60)"));
        if (text(lock, 0, 0) != QLatin1String("1"))
            throw std::runtime_error("the general log's lock could not be taken");
        try {
            body();
        } catch (...) {
            // The lock belongs to the session, which stays open after an error in the body.
            // Without this release other tests could wait out their 60 seconds.
            connection_.query(QStringLiteral("SELECT RELEASE_LOCK('peraluz_general_log')"));
            throw;
        }
        connection_.query(QStringLiteral("SELECT RELEASE_LOCK('peraluz_general_log')"));
    }

    // A test that ended without switching back no longer counts.
    void forgetGoneUsers()
    {
        // Compares the registered numbers with the server's list of live sessions. Callers hold
        // the lock, so no other test can register or leave between this and the count that
        // follows.
        connection_.execute(QStringLiteral("DELETE FROM peraluz_general_log.users WHERE connection NOT IN"
                                           " (SELECT id FROM information_schema.PROCESSLIST)"));
    }

    int users()
    {
        // Counts rows, not live sessions, and is therefore called right after forgetGoneUsers.
        return text(connection_.query(QStringLiteral("SELECT COUNT(*) FROM peraluz_general_log.users")), 0, 0).toInt();
    }

    // Must remain one and the same session for the object's whole life: both the lock and the row
    // in the users table are tied to its number.
    db::Connection connection_{QStringLiteral("generalLog")};
    // The server's time as text, put unchanged into the condition on event_time.
    QString since_;
};

// A test sets up its tables, calls openWindow, drives the window, checks the data, and ends with
// expectStatementsUnchanged and expectOnlyChanged. Setup has to be complete before openWindow,
// because that takes the snapshot the last check compares with.
class HostileInput : public testing::TestWithParam<Hostile>, public WindowFixture {
protected:
    HostileInput()
    {
        year = QDate::currentDate().year();
    }

    // The log is on before any window opens, so that the first statement of each session noted by
    // the hook can be found in it.
    void SetUp() override { log = std::make_unique<GeneralLog>(); }

    void TearDown() override
    {
        // The window goes first, while the log is still on; resetting the log afterwards restores
        // the server's settings if no other test uses it.
        window.reset();
        log.reset();
    }

    const QString& value() const { return GetParam().value; }
    bool withoutBackslashEscapes() const { return GetParam().mode == Mode::NoBackslashEscapes; }
    QString found() const { return QString::fromUtf8(GetParam().found); }

    // Opens the window and puts both its connections into the mode under
    // test: every session, the start-up one included, is opened anew with
    // the hook, which also notes the session's thread for the log.
    void openWindow()
    {
        open();
        ASSERT_FALSE(window->terminated());
        // Sets the mode before anything else, so that what follows on the session already runs
        // under it. The query for the number also serves as a marker: expectStatementsUnchanged
        // looks for its exact text as the start of the session.
        const auto hook = [this](db::Connection& connection) {
            if (withoutBackslashEscapes())
                connection.execute(noBackslashEscapes);
            const db::ResultSet id = connection.query(QStringLiteral("select connection_id()"));
            sessions << QString::fromUtf8(id.value(0, 0)->toByteArray());
        };
        // Both hooks are in place before the local connection is opened again. The remote one is
        // not opened here and must run the hook whenever it connects.
        window->ConexaoLocal.afterConnect = hook;
        window->ConexaoRemota.afterConnect = hook;
        window->ConexaoLocal.connect();
        // Reconnecting closed the class and student lists: open them again
        // as the start-up left them.
        window->qryTurmas.open();
        window->Edit2Change();
        ASSERT_EQ(dialogs.shown, QStringList());
        // Taken once the start-up is over, so that only what the job under test does counts as a
        // change.
        before = tables();
    }

    // Every table of both databases: its row count and checksum.
    std::map<QString, QString> tables()
    {
        // The keys have the form `database`.`table`, the same as localTable and cloudTable return;
        // expectOnlyChanged depends on that match.
        std::map<QString, QString> sums;
        const db::ResultSet names = dbs.admin().query(
            QStringLiteral("select table_schema, table_name from information_schema.tables"
                           " where table_schema in ('%1', '%2') order by 1, 2")
                .arg(dbs.localName(), dbs.cloudName()));
        for (std::size_t row = 0; row < names.rowCount(); ++row) {
            const QString table = QStringLiteral("`%1`.`%2`").arg(QString::fromUtf8(names.value(row, 0)->toByteArray()),
                                                                  QString::fromUtf8(names.value(row, 1)->toByteArray()));
            // The row count is kept next to the checksum mainly for the message: it shows at once
            // whether rows were added or lost or only altered.
            const db::ResultSet count = dbs.admin().query(QStringLiteral("select count(*) from %1").arg(table));
            const db::ResultSet checksum = dbs.admin().query(QStringLiteral("checksum table %1").arg(table));
            // CHECKSUM TABLE answers with the table's name in the first column and the sum in the
            // second.
            sums[table] = QString::fromUtf8(count.value(0, 0)->toByteArray()) + QStringLiteral(" rows, checksum ")
                + QString::fromUtf8(checksum.value(0, 1)->toByteArray());
        }
        return sums;
    }

    // Only the tables the job writes may have changed.
    void expectOnlyChanged(const QStringList& changing)
    {
        // Takes a new snapshot, removes the tables named in `changing` from both sides and
        // compares the rest. An empty list therefore demands that nothing changed in either
        // database.
        const std::map<QString, QString> after = tables();
        std::map<QString, QString> expected = before;
        std::map<QString, QString> actual = after;
        for (const QString& table : changing) {
            expected.erase(table);
            actual.erase(table);
        }
        // The loop below walks only the tables known before, so a new table, such as one created
        // by an injected statement, shows up only in this count.
        EXPECT_EQ(actual.size(), expected.size()) << "a table appeared or disappeared";
        for (const auto& [table, sum] : expected) {
            const auto now = actual.find(table);
            if (now == actual.end())
                ADD_FAILURE() << table.toStdString() << " is gone";
            else
                EXPECT_EQ(now->second, sum) << table.toStdString() << " changed";
        }
    }
    QString localTable(const char* table) const { return QStringLiteral("`%1`.`%2`").arg(dbs.localName(), QLatin1String(table)); }
    QString cloudTable(const char* table) const { return QStringLiteral("`%1`.`%2`").arg(dbs.cloudName(), QLatin1String(table)); }

    // The rows of a SELECT as bytes.
    std::vector<db::Row> rows(const QString& database, const QString& select)
    {
        // Selects the database on the admin session so that the queries can name tables without
        // it. The choice outlasts this call, and each call makes it again.
        dbs.admin().execute(QStringLiteral("USE `%1`").arg(database));
        const db::ResultSet result = dbs.admin().query(select);
        std::vector<db::Row> copied;
        for (std::size_t row = 0; row < result.rowCount(); ++row) {
            db::Row values;
            for (std::size_t column = 0; column < result.columns().size(); ++column) {
                const auto value = result.value(row, column);
                // NULL becomes an empty Cell and text of length zero a Cell with no bytes, so the
                // comparisons can tell the two apart.
                values.push_back(value ? db::Cell(value->toByteArray()) : db::Cell());
            }
            copied.push_back(std::move(values));
        }
        return copied;
    }
    std::vector<db::Row> localRows(const QString& select) { return rows(dbs.localName(), select); }
    std::vector<db::Row> cloudRows(const QString& select) { return rows(dbs.cloudName(), select); }

    // What the general log holds for the window's sessions: one statement
    // per call, each of the job's kinds, with nothing of a value outside its
    // literals; and among the literals, each of the texts the job should
    // have sent whole. Returns the statements, taken apart.
    std::vector<Dissected> expectStatementsUnchanged(const QStringList& kinds, const QStringList& sentWhole)
    {
        // The last statement of each open session, so that a log switched
        // off meanwhile shows up as a missing statement.
        QStringList open;
        // A connection that the job did not open, or closed again, is skipped; its earlier
        // sessions are still checked through `sessions`.
        for (db::Connection* connection : {&window->ConexaoLocal, &window->ConexaoRemota}) {
            if (!connection->connected())
                continue;
            // The text differs from the hook's query on purpose, so that the start and the end of
            // a session can be told apart in the log. It also confirms that the session was still
            // in the mode under test.
            const db::ResultSet session = connection->query(QStringLiteral("select connection_id(), @@session.sql_mode"));
            const QString thread = QString::fromUtf8(session.value(0, 0)->toByteArray());
            EXPECT_TRUE(sessions.contains(thread)) << connection->name().toStdString() << " is on a session opened without the hook";
            EXPECT_EQ(QString::fromUtf8(session.value(0, 1)->toByteArray()).contains(QLatin1String("NO_BACKSLASH_ESCAPES")),
                      withoutBackslashEscapes())
                << connection->name().toStdString();
            open << thread;
        }

        // Read only after the end markers have been sent, so that they are part of what comes
        // back.
        const std::vector<GeneralLog::Entry> entries = log->statements(sessions);
        QSet<QString> started;
        QSet<QString> ended;
        QSet<QByteArray> literals;
        std::vector<Dissected> dissectedStatements;
        for (const GeneralLog::Entry& entry : entries) {
            const QString statement = QString::fromUtf8(entry.statement);
            if (statement == QLatin1String("select connection_id()"))
                started << entry.thread;
            if (statement == QLatin1String("select connection_id(), @@session.sql_mode"))
                ended << entry.thread;
            // The flag is the reverse of the mode: in NO_BACKSLASH_ESCAPES a value ending in a
            // backslash does not swallow the closing apostrophe.
            const Dissected dissected = dissect(entry.statement, !withoutBackslashEscapes());
            const std::string shown = entry.command.toStdString() + " on thread " + entry.thread.toStdString() + ": "
                + entry.statement.left(300).toStdString();
            EXPECT_TRUE(dissected.complete) << "a literal runs to the end of " << shown;
            // Lower case, so that an injected word is found however the search box or the job
            // changed its capitals.
            const QString skeleton = QString::fromUtf8(dissected.skeleton).toLower();
            // These are the pieces the table's values would leave behind. If the apostrophe of '
            // or 1=1 -- closed its literal, both 1=1 and -- would stand in the skeleton. A new
            // hostile value with another payload may need its words added here.
            for (const char* outside : {";", "--", "#", "/*", "drop", "sleep", "1=1"})
                EXPECT_FALSE(skeleton.contains(QLatin1String(outside))) << "\"" << outside << "\" outside literals in " << shown;
            QString kind = skeleton.trimmed();
            // Keeps the leading letters as the statement's kind: insert into notas gives insert.
            kind = kind.left(std::find_if(kind.cbegin(), kind.cend(), [](QChar c) { return !c.isLetter(); }) - kind.cbegin());
            // Every connect sets autocommit; the hook sets the mode; the
            // test's own triggers run in the session that fires them.
            const bool known = statement == QLatin1String("SET autocommit=1")
                || (withoutBackslashEscapes() && statement == noBackslashEscapes) || triggered.contains(statement);
            if (!known) {
                // A select is accepted in every test; the kinds that write must be named by the
                // caller.
                EXPECT_TRUE(kind == QLatin1String("select") || kinds.contains(kind))
                    << "a statement of kind \"" << kind.toStdString() << "\": " << shown;
            }
            // The literals of all sessions go into one set, so a text counts as sent whichever
            // connection carried it.
            for (const QByteArray& literal : dissected.literals)
                literals << literal;
            dissectedStatements.push_back(dissected);
        }
        // Without these two checks a log that recorded nothing would pass, since the loop above
        // would have had nothing to object to.
        for (const QString& thread : sessions)
            EXPECT_TRUE(started.contains(thread)) << "the log misses the start of session " << thread.toStdString();
        for (const QString& thread : open)
            EXPECT_TRUE(ended.contains(thread)) << "the log misses the end of session " << thread.toStdString();
        for (const QString& text : sentWhole) {
            // The whole literal must equal the text. One that was cut short, escaped twice or
            // split in two does not count.
            EXPECT_TRUE(literals.contains(text.toUtf8()))
                << "no literal holds the " << text.size() << " characters beginning \"" << text.left(40).toStdString() << "\"";
        }
        return dissectedStatements;
    }

    static QString codes(db::Query& query, const char* column)
    {
        QList<qint64> numbers;
        // A query that is not open gives an empty text, the same as one without rows.
        if (query.active()) {
            for (query.first(); !query.eof(); query.next())
                numbers << query.fieldByName(QLatin1String(column)).asInteger();
        }
        // Sorted as numbers, so the result does not depend on the order in which the window lists
        // its rows and has the same form as Hostile::found, such as 1|2|7.
        std::sort(numbers.begin(), numbers.end());
        QStringList text;
        for (qint64 number : numbers)
            text << QString::number(number);
        return text.join(QLatin1Char('|'));
    }

    // The six names the searches look through: the value inside a name, the
    // value alone, and four others that only wildcards or a collation match.
    QStringList names() const
    {
        // The order matters: each test stores the name at position n under code n + 1, and the
        // lists in hostileValues refer to those codes.
        return {QStringLiteral("PAI ") + value() + QStringLiteral(" FIM"), value(), QStringLiteral("ANA D'AVILA"),
                QStringLiteral("CARLA SILVA"), QStringLiteral("ZÉ 100% PAI"), QStringLiteral("JACOB ABREU")};
    }

    // The school year the tests write into their classes, enrolments and grades.
    int year = 0;
    std::unique_ptr<GeneralLog> log;
    // The session numbers the hook noted, one for each connect. They select the log's entries, and
    // a session missing here is reported by expectStatementsUnchanged.
    QStringList sessions;
    std::map<QString, QString> before;
    // The exact statements that the test's own triggers run, as the log shows them. A test adds to
    // it before creating the trigger.
    QStringList triggered;
};

TEST_P(HostileInput, TheDeviceSearchListsTheDevicesThePatternMatches)
{
    // The columns are widened because the longest value has 100,000 characters, and the phone has
    // five more in front of it.
    dbs.cloud(QStringLiteral("alter table cadaparelho modify imei mediumtext, modify tel mediumtext, modify responsavel mediumtext"));
    const QStringList people = names();
    for (int code = 1; code <= people.size(); ++code) {
        dbs.cloud(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values (%1, '35100000000000%1',"
                                 " '91 3000-000%1', %2)")
                      .arg(code)
                      .arg(sqlText(people[code - 1])));
    }
    // Found by its phone only; and one with neither, found by nothing.
    dbs.cloud(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values"
                             " (7, '351000000000007', %1, 'SÓ TELEFONE'), (8, '351000000000008', NULL, NULL)")
                  .arg(sqlText(QStringLiteral("(91) ") + value())));
    openWindow();

    window->Edit1->setText(value());
    // The box writes in capitals and holds at most 32,767 characters.
    const QString typed = window->Edit1->text();
    // The order of the two steps counts: capitals first, then the cut. The rest of the test uses
    // the text read back from the box, since that is what the pattern is made of.
    EXPECT_EQ(typed, value().toUpper().left(32767));
    window->Button1->click();

    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(codes(window->qryLista, "codaparelho"), found());
    // A search needs no statement but select, and the pattern must arrive as one literal with the
    // wildcards the job puts around it.
    expectStatementsUnchanged({}, {QLatin1Char('%') + typed + QLatin1Char('%')});
    expectOnlyChanged({});
}

TEST_P(HostileInput, TheStudentNameListsTheStudentsThePatternMatches)
{
    dbs.local(QStringLiteral("alter table cadcliente modify cliente mediumtext not null;"
                             "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1)")
                  .arg(year));
    const QStringList people = names();
    for (int code = 1; code <= people.size(); ++code) {
        dbs.local(QStringLiteral("insert into cadcliente (codcli, cliente) values (%1, %2);"
                                 "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values (%1, %3, 1, %1)")
                      .arg(code)
                      .arg(sqlText(people[code - 1]))
                      .arg(year));
    }
    openWindow();

    // There is no button to press here: setting the text is enough to refresh the list.
    window->Edit2->setText(value());
    const QString typed = window->Edit2->text();
    EXPECT_EQ(typed, value().toUpper().left(32767));

    EXPECT_EQ(dialogs.shown, QStringList());
    // The lists are shared with the device search, where 7 is the device found by its phone. There
    // are only six students, so it is taken out.
    QStringList students = found().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    students.removeAll(QStringLiteral("7"));
    EXPECT_EQ(codes(window->qryAlunos, "codcli"), students.join(QLatin1Char('|')));
    // The count has at least two digits: for the apostrophe, 1|2|3|7 leaves three students and the
    // label reads QUANTIDADE: 03.
    EXPECT_EQ(window->Label6->text(), QStringLiteral("QUANTIDADE: %1").arg(students.size(), 2, 10, QLatin1Char('0')));
    expectStatementsUnchanged({}, {QLatin1Char('%') + typed + QLatin1Char('%')});
    expectOnlyChanged({});
}

TEST_P(HostileInput, TheAnnouncementIsQueuedAndUploadedByteForByte)
{
    // ANA and BRUNO have an IMEI in different guardian slots, while CAIO's 12345 has only five
    // characters and does not count as filled, so two messages are expected from three students.
    // Announcement 1 was already sent and must not be touched or uploaded again.
    dbs.local(QStringLiteral(
        "alter table cadcomunicado modify Comunicado mediumtext;"
        "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
        "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
        "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae) values (1, 'ANA', '351111111111111', NULL),"
        " (2, 'BRUNO', NULL, '352222222222222'), (3, 'CAIO', '12345', NULL);"
        "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values (1, %1, 1, 1), (2, %1, 1, 2), (3, %1, 1, 3);"
        "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado)"
        " values ('enviado antes', '2019-06-25', '14:05:09', 'S', 1, '351111111111111', '12345678000195', 'S')")
                  .arg(year));
    dbs.cloud(QStringLiteral(
        "alter table cadcomunicado modify Comunicado mediumtext;"
        "insert into cadcomunicado (Comunicado, CodCli, cnpj, IMEI, Enviado) values ('OUTRA ESCOLA', '9', '98765432000110', '359999', 'N')"));
    openWindow();

    window->Memo1->setPlainText(value());
    // The answer has to be ready before the click, because the question is asked while the click
    // is being handled.
    dialogs.answer(true);
    window->btnEnviarMensagens->click();

    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("ask|Atenção|Enviar mensagem agora?")});
    const std::vector<db::Row> queued = localRows(QStringLiteral(
        "select Comunicado, CodCli, IMEI, Enviado from cadcomunicado where codcomunicado > 1 order by codcomunicado"));
    ASSERT_EQ(queued.size(), 2u);
    // Compared with the original value and not with the memo's text, so a change made by the memo
    // itself would show as well.
    EXPECT_TRUE(sameBytes(queued[0][0], value()));
    EXPECT_TRUE(sameBytes(queued[1][0], value()));
    EXPECT_EQ(queued[0][1], QByteArray("1"));
    EXPECT_EQ(queued[1][1], QByteArray("2"));
    // S marks a message as sent, so the queue must be both filled and worked off by the one click.
    EXPECT_EQ(queued[0][3], QByteArray("S"));
    EXPECT_EQ(queued[1][3], QByteArray("S"));
    EXPECT_EQ(localRows(QStringLiteral("select Comunicado, Enviado from cadcomunicado where codcomunicado = 1")),
              (std::vector<db::Row>{{QByteArray("enviado antes"), QByteArray("S")}}));

    const std::vector<db::Row> uploaded = cloudRows(QStringLiteral(
        "select Comunicado, CodCli, IMEI, cnpj from cadcomunicado where id > 1 order by id"));
    ASSERT_EQ(uploaded.size(), 2u);
    EXPECT_TRUE(sameBytes(uploaded[0][0], value()));
    EXPECT_TRUE(sameBytes(uploaded[1][0], value()));
    EXPECT_EQ(uploaded[0][2], QByteArray("351111111111111"));
    EXPECT_EQ(uploaded[1][2], QByteArray("352222222222222"));
    EXPECT_EQ(uploaded[0][3], QByteArray("12345678000195"));
    // The other school's row keeps its N: the job may mark only its own messages as sent.
    EXPECT_EQ(cloudRows(QStringLiteral("select Comunicado, CodCli, cnpj, IMEI, Enviado from cadcomunicado where id = 1")),
              (std::vector<db::Row>{{QByteArray("OUTRA ESCOLA"), QByteArray("9"), QByteArray("98765432000110"),
                                     QByteArray("359999"), QByteArray("N")}}));

    expectStatementsUnchanged({QStringLiteral("insert"), QStringLiteral("update")}, {value()});
    expectOnlyChanged({localTable("cadcomunicado"), cloudTable("cadcomunicado")});
}

TEST_P(HostileInput, TheGradesCarryTheSchoolsValuesNormalised)
{
    // codcli is a number in the test schema; here it is text like the rest,
    // as long as a key can be (the long value's first 255 characters).
    const QString codcli = value().left(255);
    const QString slot = slotHolding(value());
    // The student code becomes text in all three tables that join on it, so that the hostile code
    // can link the student, the enrolment and the grade.
    dbs.local(QStringLiteral(
        "alter table cadempresa modify fantasia mediumtext;"
        "alter table cadcliente modify codcli varchar(255) not null, modify cliente mediumtext not null, modify IMEIPai mediumtext;"
        "alter table cadmatricula modify codcli varchar(255) not null;"
        "alter table notas modify codcli varchar(255) not null, modify premio mediumtext, modify situacao mediumtext;"
        "alter table caddisciplina modify disciplina mediumtext not null;"
        "alter table cadturmas modify turma mediumtext not null, modify turno mediumtext"));
    // The year is filled in first and the other values together in one call, so none of them is
    // searched for placeholders. Besides the hostile student there is a plain one, coded 7, who
    // shows whether ordinary rows still go through.
    dbs.local(QStringLiteral(
        "insert into cadempresa (fantasia, cnpj) values (%2, '01.234.567/0001-95');"
        "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
        "insert into cadturmas values (1, %2, %2, %1), (2, '5º ANO B', 'tarde', %1);"
        "insert into caddisciplina values (1, %2, 1), (2, 'Matemática', 2);"
        "insert into cadcliente (codcli, cliente, IMEIPai) values (%3, %2, %4), ('7', 'BRUNO', '351777');"
        "insert into cadmatricula (codcli, periodoletivo, codturma) values (%3, %1, 1), ('7', %1, 2);"
        "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, media, premio, situacao) values"
        " (%3, 1, 1, %1, 7.5, 7.5, %2, %2), ('7', 2, 2, %1, 6, 6, NULL, 'APROVADO')")
                  .arg(year)
                  .arg(sqlText(value()), sqlText(codcli), sqlText(slot)));
    // ANTIGA 1 and ANTIGA 2 are this school's old rows, keyed with and without the leading zero;
    // both must be replaced. The rows keyed 98765432000110 and 0 must remain.
    dbs.cloud(QStringLiteral(
        "alter table notas modify fantasia mediumtext, modify imeiPai mediumtext, modify codcli mediumtext,"
        " modify cliente mediumtext, modify disciplina mediumtext, modify premio mediumtext, modify situacao mediumtext,"
        " modify turma mediumtext, modify turno mediumtext;"
        "insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'), ('0', 'CHAVE ZERO'),"
        " ('01234567000195', 'ANTIGA 1'), ('1234567000195', 'ANTIGA 2')"));
    openWindow();

    dialogs.answer(true);
    window->btnEnviarNotas->click();

    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                          QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
    EXPECT_EQ(window->Memo2->toPlainText(), QString());
    const QString normalised = text::RetiraAcentuacao(value());
    // Normalising removes apostrophes but keeps every backslash, so in this test it is mainly the
    // backslashes, and the raw codcli and IMEI, that put the escaping to work.
    EXPECT_FALSE(normalised.contains(QLatin1Char('\'')));
    EXPECT_EQ(normalised.count(QLatin1Char('\\')), value().count(QLatin1Char('\\')));

    const QString published = QStringLiteral(
        "select codcli, fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, cliente, disciplina, premio, situacao, turma, turno,"
        " m1, media, codperiodo, ordemboletim from notas where cnpj like '%1234567000195' order by id");
    // In the order of the select above. The code and the IMEI are expected raw, the other texts
    // normalised, and the shift in capitals as well.
    const QStringList expected{codcli, normalised, QStringLiteral("01234567000195"), slot, QString(), QString(), normalised,
                               normalised, normalised, normalised, normalised, upperAZ(normalised),
                               QStringLiteral("7.50"), QStringLiteral("7.50"), QString::number(year), QStringLiteral("1")};
    const auto expectHostileRow = [&expected](const db::Row& row) {
        // Used only to name the column in a failure, but the order must stay the same as in the
        // select and in `expected`.
        static const char* const columns[] = {"codcli", "fantasia", "cnpj", "imeiPai", "imeiMae", "imeiResponsavel",
                                              "cliente", "disciplina", "premio", "situacao", "turma", "turno", "m1",
                                              "media", "codperiodo", "ordemboletim"};
        for (std::size_t column = 0; column < std::size(columns); ++column)
            EXPECT_TRUE(sameBytes(row[column], expected[static_cast<qsizetype>(column)])) << columns[column];
    };
    const std::vector<db::Row> others{{QByteArray("98765432000110"), QByteArray("OUTRA ESCOLA")},
                                      {QByteArray("0"), QByteArray("CHAVE ZERO")}};
    const QString otherSchools = QStringLiteral("select cnpj, cliente from notas where cnpj not like '%1234567000195' order by id");

    std::vector<db::Row> rows = cloudRows(published);
    // Two rows also prove that both old ones are gone, since the pattern of the select would match
    // them too.
    ASSERT_EQ(rows.size(), 2u);
    // The order of the two students is not fixed, so the hostile row is recognised by its code
    // being other than 7.
    const bool hostileFirst = rows[0][0] != QByteArray("7");
    expectHostileRow(rows[hostileFirst ? 0 : 1]);
    const db::Row& plain = rows[hostileFirst ? 1 : 0];
    EXPECT_EQ(plain[0], QByteArray("7"));
    EXPECT_TRUE(sameBytes(plain[1], normalised));
    EXPECT_EQ(plain[3], QByteArray("351777"));
    EXPECT_EQ(plain[6], QByteArray("BRUNO"));
    // The sign º becomes a space and the one after it stays, hence two spaces between 5 and ANO.
    EXPECT_EQ(plain[10], QByteArray("5  ANO B"));
    EXPECT_EQ(plain[11], QByteArray("TARDE"));
    EXPECT_EQ(cloudRows(otherSchools), others);

    // Once more with the plain row refused by the cloud: the statement of
    // many rows is turned down and each row goes again in one of its own.
    triggered << QStringLiteral("signal sqlstate '45000' set message_text = 'recusado'");
    // The trigger's text is built from the entry in `triggered`, so that the SIGNAL in the log and
    // the one accepted as known cannot drift apart.
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on notas for each row"
                                      " begin if new.codcli = '7' then %1; end if; end")
                           .arg(triggered.last()));
    dialogs.shown.clear();
    dialogs.answer(true);
    window->btnEnviarNotas->click();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                          QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
    EXPECT_EQ(window->notasRecusadas(), 1);
    EXPECT_TRUE(window->Memo2->toPlainText().contains(QStringLiteral(",  codcli='7'\n")));
    rows = cloudRows(published);
    // The plain row from the first run was deleted and its replacement refused, so only the
    // hostile row is left.
    ASSERT_EQ(rows.size(), 1u);
    expectHostileRow(rows[0]);
    EXPECT_EQ(cloudRows(otherSchools), others);

    const std::vector<Dissected> statements = expectStatementsUnchanged(
        {QStringLiteral("delete"), QStringLiteral("insert")}, {normalised, codcli, slot, upperAZ(normalised)});
    // Both ways of writing the row carried the value whole.
    for (const char* start : {"insert into notas (", "insert into notas \n set "}) {
        // The row holds the normalised value in six columns: school, student, subject, award,
        // result and class. At least five whole copies and the IMEI must be in one statement, for
        // the insert of many rows and again for the one of a single row.
        EXPECT_TRUE(std::any_of(statements.cbegin(), statements.cend(), [&](const Dissected& statement) {
            return statement.skeleton.startsWith(start)
                && std::count(statement.literals.cbegin(), statement.literals.cend(), normalised.toUtf8()) >= 5
                && std::count(statement.literals.cbegin(), statement.literals.cend(), slot.toUtf8()) >= 1;
        })) << "no \"" << start << "\" with the value";
    }
    expectOnlyChanged({cloudTable("notas")});
}

TEST_P(HostileInput, TheSchoolsCnpjKeysTheGradesByItsDigitsOnly)
{
    // The CNPJ column takes the hostile value this time and everything else is ordinary, so the
    // outcome depends on its digits alone.
    dbs.local(QStringLiteral(
        "alter table cadempresa modify cnpj mediumtext;"
        "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', %2);"
        "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
        "insert into cadturmas values (1, '1º ANO A', 'manhã', %1);"
        "insert into caddisciplina values (1, 'Matemática', 1);"
        "insert into cadcliente (codcli, cliente, IMEIPai) values (1, 'ANA', '351111');"
        "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1);"
        "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, media) values (1, 1, 1, %1, 8, 8)")
                  .arg(year)
                  .arg(sqlText(value())));
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'), ('0', 'CHAVE ZERO')"));
    openWindow();

    dialogs.answer(true);
    window->btnEnviarNotas->click();

    QString digits;
    // Accepts only the ASCII digits. From the table, ' or 1=1 -- gives 11 and the sleep value
    // gives 5; the others have none.
    for (const QChar c : value()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    const std::vector<db::Row> others{{QByteArray("98765432000110"), QByteArray("OUTRA ESCOLA")},
                                      {QByteArray("0"), QByteArray("CHAVE ZERO")}};
    // True for a key made of zeros only and also for one without any digit, where both counts are
    // 0. In that case the job must refuse with a warning, send nothing but selects and leave the
    // row keyed 0 alone.
    if (digits.count(QLatin1Char('0')) == digits.size()) {
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                              QStringLiteral("warn|Atenção|O CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros: as notas não foram enviadas.")}));
        EXPECT_EQ(cloudRows(QStringLiteral("select cnpj, cliente from notas order by id")), others);
        expectStatementsUnchanged({}, {});
        expectOnlyChanged({});
    } else {
        EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                              QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
        std::vector<db::Row> expected = others;
        // The school's one grade comes last because the rows are read by id and the two others
        // were there first.
        expected.push_back({digits.toUtf8(), QByteArray("ANA")});
        EXPECT_EQ(cloudRows(QStringLiteral("select cnpj, cliente from notas order by id")), expected);
        expectStatementsUnchanged({QStringLiteral("delete"), QStringLiteral("insert")}, {digits});
        expectOnlyChanged({cloudTable("notas")});
    }
}

TEST_P(HostileInput, TheImeiAssignmentWritesTheDevicesImeiUnchanged)
{
    const QString slot = slotHolding(value());
    // ANA's father and BRUNO's mother have the phones of devices 1 and 2. CAIO's two numbers
    // belong to no device, so nothing may be assigned to him.
    dbs.local(QStringLiteral(
        "alter table cadcliente modify IMEIPai mediumtext;"
        "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
        "insert into cadcliente (codcli, cliente, telpai, telmae) values (1, 'ANA', '98765-4321', NULL),"
        " (2, 'BRUNO', NULL, '2222-2222'), (3, 'CAIO', '3333-3333', '4444-4444');"
        "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1), (2, %1, 1), (3, %1, 1)")
                  .arg(year));
    // The device with the value as its IMEI, one with an ordinary IMEI, and
    // one with the value as its phone: its key is the value's digits.
    dbs.cloud(QStringLiteral(
        "alter table cadaparelho modify imei mediumtext, modify tel mediumtext, modify responsavel mediumtext;"
        "insert into cadaparelho (codaparelho, imei, tel, responsavel) values (1, %1, '(91) 98765-4321', %2),"
        " (2, '352222222222222', '2222-2222', 'MAE'), (3, '353333333333333', %2, %2)")
                  .arg(sqlText(slot), sqlText(value())));
    openWindow();

    dialogs.answer(true);
    window->btnAplicarTelefones->click();

    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Aplicar esse IMEI no cadastro de todos os alunos?"),
                                          QStringLiteral("inform|Atenção|Processo realizado com sucesso")}));
    const std::vector<db::Row> guardians = localRows(QStringLiteral(
        "select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli"));
    ASSERT_EQ(guardians.size(), 3u);
    // The IMEI read from the cloud is written into the local table unchanged, without the
    // normalising that grades go through.
    EXPECT_TRUE(sameBytes(guardians[0][1], slot));
    EXPECT_EQ(guardians[0][2], db::Cell());
    EXPECT_EQ(guardians[1], (db::Row{QByteArray("2"), db::Cell(), QByteArray("352222222222222"), db::Cell()}));
    // Device 3 has the hostile value as its phone, with few digits or none. A key that short must
    // not match CAIO's numbers, nor replace what the other two students received.
    EXPECT_EQ(guardians[2], (db::Row{QByteArray("3"), db::Cell(), db::Cell(), db::Cell()}));
    // Nothing but those two slots changed.
    EXPECT_EQ(localRows(QStringLiteral("select codcli, cliente, telpai, telmae from cadcliente order by codcli")),
              (std::vector<db::Row>{{QByteArray("1"), QByteArray("ANA"), QByteArray("98765-4321"), db::Cell()},
                                    {QByteArray("2"), QByteArray("BRUNO"), db::Cell(), QByteArray("2222-2222")},
                                    {QByteArray("3"), QByteArray("CAIO"), QByteArray("3333-3333"), QByteArray("4444-4444")}}));

    expectStatementsUnchanged({QStringLiteral("update")}, {slot});
    // The devices are only read: a change in the cloud's cadaparelho would fail here.
    expectOnlyChanged({localTable("cadcliente")});
}

// Each of the six tests runs with all fifteen values in this mode and again with the same fifteen
// in the other.
INSTANTIATE_TEST_SUITE_P(HostileDefaultMode, HostileInput, testing::ValuesIn(hostileValues(Mode::Default)),
                         support::CaseName());
// An instantiation of its own, with its own prefix, keeps the two runs of a value apart, since
// both tables use the same names.
INSTANTIATE_TEST_SUITE_P(HostileNoBackslashEscapes, HostileInput,
                         testing::ValuesIn(hostileValues(Mode::NoBackslashEscapes)), support::CaseName());

} // namespace
