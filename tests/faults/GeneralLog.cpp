/*
 * Turns on a MySQL server's general log for as long as a GeneralLog object lives, reads back what
 * chosen threads sent, and splits SQL text into a skeleton and its literals. Users of the log on
 * the same server share it through the peraluz_general_log database: each registers its connection
 * id, the first saves the global settings, and the last to leave restores them. Both steps run
 * under one named server lock. Reads start at the moment the object finished switching the log on.
 */
#include "GeneralLog.h"

#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace hostile {

namespace {

// An escaped % or _ keeps its backslash, as MySQL does in string literals; an unlisted character
// just loses it, so \' gives a plain quote.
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
    case '%':
        return QByteArrayLiteral("\\%");
    case '_':
        return QByteArrayLiteral("\\_");
    default:
        return QByteArray(1, escaped);
    }
}

// The log's table keeps its text in utf8mb3, so the server writes a
// character of four UTF-8 bytes (an emoji) as the text \xF0\x9F\x98\x80.
// This puts such characters back as they were sent.
QByteArray withFourByteCharacters(const QByteArray& logged)
{
    // Yields -1 for anything but a whole \xHH group, including positions past the end, so the loop
    // below can probe ahead without bounds checks.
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
        // A four-byte UTF-8 character has a lead byte F0 to F4 and three bytes 80 to BF. Each
        // group takes 4 characters of text, so 16 are consumed for 4 bytes restored; a partial or
        // invalid run is copied unchanged.
        bool character = first >= 0xf0 && first <= 0xf4;
        for (int k = 1; character && k < 4; ++k) {
            const int next = byteAt(i + 4 * k);
            character = next >= 0x80 && next <= 0xbf;
        }
        if (character) {
            for (int k = 0; k < 4; ++k)
                restored += static_cast<char>(byteAt(i + 4 * k));
            i += 16;
        } else {
            restored += logged[i++];
        }
    }
    return restored;
}

} // namespace

// Works in one pass: SELECT 'it''s', `a` gives the skeleton SELECT ?, `a` and the single literal
// it's.
Dissected dissect(const QByteArray& sql, bool backslashEscapes)
{
    Dissected result;
    qsizetype i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            QByteArray literal;
            bool closed = false;
            ++i;
            while (i < sql.size()) {
                const char d = sql[i];
                // Tested before the closing quote, so an escaped quote does not end the literal.
                // With backslashEscapes false, a backslash is an ordinary character.
                if (backslashEscapes && d == '\\' && i + 1 < sql.size()) {
                    literal += unescaped(sql[i + 1]);
                    i += 2;
                } else if (d == c && i + 1 < sql.size() && sql[i + 1] == c) {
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
            // An unterminated literal is still recorded, but complete then stays false whatever
            // follows.
            result.complete = result.complete && closed;
            result.literals.push_back(literal);
            result.skeleton += '?';
        } else if (c == '`') {
            // Quoted identifiers go into the skeleton whole, so a quote character inside one does
            // not start a literal.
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

GeneralLog::GeneralLog()
{
    connection_.settings() = support::testServer();
    connection_.connect();
    locked([this] {
        connection_.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS peraluz_general_log"));
        connection_.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS peraluz_general_log.users (connection BIGINT UNSIGNED PRIMARY KEY)"));
        connection_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_general_log.saved"
                                           " (general_log INT NOT NULL, log_output VARCHAR(64) NOT NULL)"));
        // Rows of ended connections go first. A count of zero then means nobody holds the log on,
        // so the current globals are the ones to restore; otherwise they are already altered and
        // the saved row must stay.
        forgetGoneUsers();
        if (users() == 0) {
            connection_.execute(QStringLiteral("DELETE FROM peraluz_general_log.saved"));
            connection_.execute(QStringLiteral("INSERT INTO peraluz_general_log.saved"
                                               " SELECT @@global.general_log, @@global.log_output"));
        }
        connection_.execute(QStringLiteral("INSERT INTO peraluz_general_log.users VALUES (CONNECTION_ID())"));
        // Keeps existing destinations: FILE becomes FILE,TABLE. NONE is replaced, since it would
        // disable logging even beside TABLE.
        connection_.execute(
            QStringLiteral("SET GLOBAL log_output = IF(FIND_IN_SET('TABLE', @@global.log_output), @@global.log_output,"
                           " IF(@@global.log_output = 'NONE', 'TABLE', CONCAT(@@global.log_output, ',TABLE')))"));
        connection_.execute(QStringLiteral("SET GLOBAL general_log = 1"));
    });
    // Uses the server's clock, which also stamps event_time, so the two compare directly.
    since_ = text(connection_.query(QStringLiteral("SELECT NOW(6)")), 0, 0);
}

GeneralLog::~GeneralLog()
{
    try {
        locked([this] {
            connection_.execute(
                QStringLiteral("DELETE FROM peraluz_general_log.users WHERE connection = CONNECTION_ID()"));
            forgetGoneUsers();
            // Leaves only the lambda; locked() still releases the lock.
            if (users() > 0)
                return;
            const db::ResultSet saved = connection_.query(
                QStringLiteral("SELECT general_log, log_output FROM peraluz_general_log.saved"));
            const bool wasOn = saved.rowCount() == 1 && text(saved, 0, 0) != QLatin1String("0");
            const QString output = saved.rowCount() == 1 ? text(saved, 0, 1) : QStringLiteral("FILE");
            connection_.execute(QStringLiteral("SET GLOBAL general_log = %1").arg(wasOn ? 1 : 0));
            connection_.execute(QStringLiteral("SET GLOBAL log_output = '%1'").arg(output));
            // The logged rows are dropped only if logging was off before.
            if (!wasOn)
                connection_.execute(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        });
    } catch (const std::exception& error) {
        // An exception must not escape a destructor, so it becomes a test failure.
        ADD_FAILURE() << "the general log could not be switched back: " << error.what();
    }
}

std::vector<GeneralLog::Entry> GeneralLog::statements(const QStringList& threads)
{
    std::vector<Entry> entries;
    // An empty list would produce IN (), which is a syntax error. The ids are joined in unquoted,
    // so they must be plain numbers.
    if (threads.isEmpty())
        return entries;
    const db::ResultSet rows = connection_.query(
        QStringLiteral("SELECT thread_id, command_type, argument FROM mysql.general_log"
                       " WHERE event_time >= '%1' AND thread_id IN (%2)"
                       " AND command_type IN ('Query', 'Prepare', 'Execute') ORDER BY event_time")
            .arg(since_, threads.join(QLatin1Char(','))));
    for (std::size_t row = 0; row < rows.rowCount(); ++row) {
        const auto argument = rows.value(row, 2);
        // The statement is kept as bytes, not decoded through text(), so literals that are not
        // valid UTF-8 survive. NULL becomes an empty array.
        entries.push_back({text(rows, row, 0), text(rows, row, 1),
                           argument ? withFourByteCharacters(argument->toByteArray()) : QByteArray()});
    }
    return entries;
}

QString GeneralLog::text(const db::ResultSet& result, std::size_t row, std::size_t column)
{
    const auto value = result.value(row, column);
    return value ? QString::fromUtf8(value->toByteArray()) : QString();
}

template <typename Body>
void GeneralLog::locked(Body body)
{
    // The lock belongs to the session, so body must work through connection_. GET_LOCK gives 0
    // after 60 seconds and NULL on error; both throw before body runs.
    const db::ResultSet lock = connection_.query(QStringLiteral("SELECT GET_LOCK('peraluz_general_log', 60)"));
    if (text(lock, 0, 0) != QLatin1String("1"))
        throw std::runtime_error("the general log's lock could not be taken");
    try {
        body();
    } catch (...) {
        connection_.query(QStringLiteral("SELECT RELEASE_LOCK('peraluz_general_log')"));
        throw;
    }
    connection_.query(QStringLiteral("SELECT RELEASE_LOCK('peraluz_general_log')"));
}

// Covers users whose destructor never ran. Call it inside locked(), before users(), or the count
// may include dead connections.
void GeneralLog::forgetGoneUsers()
{
    connection_.execute(QStringLiteral("DELETE FROM peraluz_general_log.users WHERE connection NOT IN"
                                       " (SELECT id FROM information_schema.PROCESSLIST)"));
}

int GeneralLog::users()
{
    return text(connection_.query(QStringLiteral("SELECT COUNT(*) FROM peraluz_general_log.users")), 0, 0).toInt();
}

} // namespace hostile
