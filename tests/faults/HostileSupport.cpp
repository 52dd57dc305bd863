#include "HostileSupport.h"

#include <QDate>
#include <QSet>

#include <algorithm>

namespace hostile {

void PrintTo(const Hostile& hostile, std::ostream* out)
{
    *out << hostile.name << " (" << hostile.value.size() << " characters)";
}

std::vector<Hostile> hostileValues(Mode mode)
{
    // These two values are put together in pieces because of the special character inside. In one
    // literal, the D of "DO ARQUIVO" would be read as a further hexadecimal digit of \x1a.
    QString nul = QStringLiteral("ANTES");
    nul += QChar(0);
    nul += QStringLiteral("DEPOIS");
    QString ctrlZ = QStringLiteral("FIM");
    ctrlZ += QChar(0x1a);
    ctrlZ += QStringLiteral("DO ARQUIVO");

    // The codes follow names(): as a LIKE pattern a\b means "ab", which is missing from the names
    // holding a\b itself but occurs in the sixth, JACOB ABREU. D'ÁVILA also finds the third, ANA
    // D'AVILA, because accents are ignored. The long value is 8 characters repeated 12,500 times,
    // which makes 100,000.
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
    for (Hostile& hostile : table)
        hostile.mode = mode;
    return table;
}

// Adds to the session's mode instead of replacing it, so the server's other flags stay in force.
// The log check recognises this statement by its exact text.
const QString noBackslashEscapes = QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");

// A null string becomes NULL. Any other text becomes the hexadecimal of its UTF-8 bytes, so "%"
// gives CONVERT(X'25' USING utf8mb4). The result holds no quote of the value and no percent sign
// that a later arg call could take for a marker.
QString sqlText(const QString& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(value.toUtf8().toHex()));
}

testing::AssertionResult sameBytes(const db::Cell& actual, const QString& expected)
{
    // NULL and empty text are different results: a NULL cell fails even where an empty string is
    // expected.
    if (!actual)
        return testing::AssertionFailure() << "NULL instead of " << expected.size() << " characters";
    const QByteArray wanted = expected.toUtf8();
    if (*actual == wanted)
        return testing::AssertionSuccess();
    qsizetype at = 0;
    // Stops at the end of the shorter text if one begins with the other: "ab" against "abc"
    // differs at byte 2, with nothing got and 63 expected.
    while (at < actual->size() && at < wanted.size() && actual->at(at) == wanted.at(at))
        ++at;
    return testing::AssertionFailure() << actual->size() << " bytes instead of " << wanted.size()
                                       << ", first difference at byte " << at << ": got "
                                       << actual->mid(at, 24).toHex(' ').toStdString() << ", expected "
                                       << wanted.mid(at, 24).toHex(' ').toStdString();
}

QString upperAZ(QString text)
{
    // toUpper would also change letters such as ç, so only a to z are moved, by the 32 that
    // separates them from A to Z.
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return text;
}

QString slotHolding(const QString& value)
{
    // Trimming serves only to measure; the value is returned with its spaces. "%" becomes
    // "351000%", and "a\r\nb", with four characters, gets the prefix too, while "D'ÁVILA" with
    // seven stays as it is.
    return value.trimmed().size() > 5 ? value : QStringLiteral("351000") + value;
}

HostileInput::HostileInput()
{
    year = QDate::currentDate().year();
}

void HostileInput::SetUp()
{
    // The log has to exist before a window connects, or the statement that marks the start of a
    // session would be missed.
    log = std::make_unique<GeneralLog>();
}

void HostileInput::TearDown()
{
    // The window goes first, so that its sessions end while the log object still exists.
    window.reset();
    log.reset();
}

void HostileInput::openWindow()
{
    open();
    ASSERT_FALSE(window->terminated());
    const auto hook = [this](db::Connection& connection) {
        if (withoutBackslashEscapes())
            connection.execute(noBackslashEscapes);
        const db::ResultSet id = connection.query(QStringLiteral("select connection_id()"));
        sessions << QString::fromUtf8(id.value(0, 0)->toByteArray());
    };
    window->conexaoLocal().afterConnect = hook;
    window->conexaoRemota().afterConnect = hook;
    window->conexaoLocal().connect();
    // Reconnecting closed the class and student lists: open them again
    // as the start-up left them.
    janela().consultaDasTurmas().open();
    window->Edit2Change();
    ASSERT_EQ(dialogs.shown, QStringList());
    before = tables();
}

// The keys have the same quoted form that localTable and cloudTable build, since expectOnlyChanged
// looks the tables up by them. Rows are counted with a query because information_schema may hold
// only an estimate.
std::map<QString, QString> HostileInput::tables()
{
    std::map<QString, QString> sums;
    const db::ResultSet names = dbs.admin().query(
        QStringLiteral("select table_schema, table_name from information_schema.tables"
                       " where table_schema in ('%1', '%2') order by 1, 2")
            .arg(dbs.localName(), dbs.cloudName()));
    for (std::size_t row = 0; row < names.rowCount(); ++row) {
        const QString table = QStringLiteral("`%1`.`%2`")
                                  .arg(QString::fromUtf8(names.value(row, 0)->toByteArray()),
                                       QString::fromUtf8(names.value(row, 1)->toByteArray()));
        const db::ResultSet count = dbs.admin().query(QStringLiteral("select count(*) from %1").arg(table));
        const db::ResultSet checksum = dbs.admin().query(QStringLiteral("checksum table %1").arg(table));
        sums[table] = QString::fromUtf8(count.value(0, 0)->toByteArray()) + QStringLiteral(" rows, checksum ")
                    + QString::fromUtf8(checksum.value(0, 1)->toByteArray());
    }
    return sums;
}

void HostileInput::expectOnlyChanged(const QStringList& changing)
{
    const std::map<QString, QString> after = tables();
    std::map<QString, QString> expected = before;
    std::map<QString, QString> actual = after;
    // Every job that holds the school's lock adds its run to the program's
    // record of runs, whatever the values; the grade publication makes and
    // writes its record of what it sent, and the upload the day it last
    // asked for the read dates and, once the dates are in, the reading
    // board it keeps.
    QStringList mayChange = changing;
    mayChange << localTable("peraluz_execucoes") << localTable("peraluz_notas_nuvem")
              << localTable("peraluz_notas_alunos") << localTable("peraluz_leituras") << localTable("peraluz_quadro")
              << localTable("peraluz_quadro_leituras") << localTable("peraluz_quadro_firmas");
    for (const QString& table : mayChange) {
        expected.erase(table);
        actual.erase(table);
    }
    EXPECT_EQ(actual.size(), expected.size()) << "a table appeared or disappeared";
    for (const auto& [table, sum] : expected) {
        const auto now = actual.find(table);
        if (now == actual.end())
            ADD_FAILURE() << table.toStdString() << " is gone";
        else
            EXPECT_EQ(now->second, sum) << table.toStdString() << " changed";
    }
}

std::vector<db::Row> HostileInput::rows(const QString& database, const QString& select)
{
    // The admin session stays in this database afterwards. tables() is unaffected because it names
    // each table with its schema.
    dbs.admin().execute(QStringLiteral("USE `%1`").arg(database));
    const db::ResultSet result = dbs.admin().query(select);
    std::vector<db::Row> copied;
    for (std::size_t row = 0; row < result.rowCount(); ++row) {
        db::Row values;
        for (std::size_t column = 0; column < result.columns().size(); ++column) {
            const auto value = result.value(row, column);
            // NULL stays an empty cell, so a test can tell it from empty text.
            values.push_back(value ? db::Cell(value->toByteArray()) : db::Cell());
        }
        copied.push_back(std::move(values));
    }
    return copied;
}

std::vector<Dissected> HostileInput::expectStatementsUnchanged(const QStringList& kinds, const QStringList& sentWhole)
{
    // The last statement of each open session, so that a log switched
    // off meanwhile shows up as a missing statement.
    QStringList open;
    for (db::Connection* connection : {&window->conexaoLocal(), &window->conexaoRemota()}) {
        if (!connection->connected())
            continue;
        const db::ResultSet session = connection->query(QStringLiteral("select connection_id(), @@session.sql_mode"));
        const QString thread = QString::fromUtf8(session.value(0, 0)->toByteArray());
        EXPECT_TRUE(sessions.contains(thread))
            << connection->name().toStdString() << " is on a session opened without the hook";
        EXPECT_EQ(QString::fromUtf8(session.value(0, 1)->toByteArray()).contains(QLatin1String("NO_BACKSLASH_ESCAPES")),
                  withoutBackslashEscapes())
            << connection->name().toStdString();
        open << thread;
    }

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
        const Dissected dissected = dissect(entry.statement, !withoutBackslashEscapes());
        const std::string shown = entry.command.toStdString() + " on thread " + entry.thread.toStdString() + ": "
                                + entry.statement.left(300).toStdString();
        EXPECT_TRUE(dissected.complete) << "a literal runs to the end of " << shown;
        const QString skeleton = QString::fromUtf8(dissected.skeleton).toLower();
        for (const char* outside : {";", "--", "#", "/*", "drop", "sleep", "1=1"})
            EXPECT_FALSE(skeleton.contains(QLatin1String(outside)))
                << "\"" << outside << "\" outside literals in " << shown;
        QString kind = skeleton.trimmed();
        kind = kind.left(std::find_if(kind.cbegin(), kind.cend(), [](QChar c) { return !c.isLetter(); })
                         - kind.cbegin());
        // Every connect sets autocommit; the grade publication's transaction
        // has statements of its own, always the same; the hook sets the mode;
        // the test's own triggers run in the session that fires them.
        static const QStringList fixed{QStringLiteral("SET autocommit=1"),
                                       QStringLiteral("SET autocommit=0"),
                                       QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"),
                                       QStringLiteral("START TRANSACTION"),
                                       QStringLiteral("COMMIT"),
                                       QStringLiteral("ROLLBACK"),
                                       QStringLiteral("SAVEPOINT transaction_start"),
                                       QStringLiteral("RELEASE SAVEPOINT transaction_start")};
        // The program's own tables are made where they are missing.
        const bool known = fixed.contains(statement) || (withoutBackslashEscapes() && statement == noBackslashEscapes)
                        || triggered.contains(statement)
                        || statement.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS peraluz_"));
        if (!known) {
            EXPECT_TRUE(kind == QLatin1String("select") || kinds.contains(kind))
                << "a statement of kind \"" << kind.toStdString() << "\": " << shown;
        }
        for (const QByteArray& literal : dissected.literals)
            literals << literal;
        dissectedStatements.push_back(dissected);
    }
    for (const QString& thread : sessions)
        EXPECT_TRUE(started.contains(thread)) << "the log misses the start of session " << thread.toStdString();
    for (const QString& thread : open)
        EXPECT_TRUE(ended.contains(thread)) << "the log misses the end of session " << thread.toStdString();
    for (const QString& text : sentWhole) {
        EXPECT_TRUE(literals.contains(text.toUtf8()))
            << "no literal holds the " << text.size() << " characters beginning \"" << text.left(40).toStdString()
            << "\"";
    }
    return dissectedStatements;
}

// Gives the codes in the form of Hostile::found, such as "1|2|7". They are sorted as numbers, so
// the order of the query does not matter, and an inactive query gives the same empty text as one
// without rows.
QString HostileInput::codes(db::Query& query, const char* column)
{
    QList<qint64> numbers;
    if (query.active()) {
        for (query.first(); !query.eof(); query.next())
            numbers << query.fieldByName(QLatin1String(column)).asInteger();
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList text;
    for (qint64 number : numbers)
        text << QString::number(number);
    return text.join(QLatin1Char('|'));
}

// The position in the list, counted from 1, is the code that Hostile::found refers to, so a name
// moved or inserted would make the codes in hostileValues wrong.
QStringList HostileInput::names() const
{
    return {QStringLiteral("PAI ") + value() + QStringLiteral(" FIM"),
            value(),
            QStringLiteral("ANA D'AVILA"),
            QStringLiteral("CARLA SILVA"),
            QStringLiteral("ZÉ 100% PAI"),
            QStringLiteral("JACOB ABREU")};
}

} // namespace hostile
