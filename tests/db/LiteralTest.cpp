// Values written into a statement's text by db::literal(), and rows cut into
// statements by db::forEachBatch(): what reaches the server is each value as
// it was, and every row, in statements the server takes.

#include "TestDatabases.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Literal.h"

#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using support::TestDatabases;

struct LiteralCase {
    const char* name;
    QString text;
};

void PrintTo(const LiteralCase& c, std::ostream* out)
{
    *out << c.name;
}

class Literal : public testing::TestWithParam<LiteralCase> {};

// A literal reaches the server as the value it holds, in a column of the
// session's character set and in a latin1 one, also when the session takes
// backslashes literally.
TEST_P(Literal, ComesBackUnchanged)
{
    TestDatabases dbs;
    dbs.local(QStringLiteral("create table textos (utf8 text character set utf8mb4,"
                             " latin1 text character set latin1)"));
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    const QString value = GetParam().text;
    const bool inLatin1 = QString::fromLatin1(value.toLatin1()) == value;
    for (const char* mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
        connection.execute(QStringLiteral("SET SESSION sql_mode = %1").arg(QLatin1String(mode)));
        connection.execute(QStringLiteral("delete from textos"));
        connection.execute(
            QStringLiteral("insert into textos values (%1, %2)")
                .arg(connection.literal(value), inLatin1 ? connection.literal(value) : QStringLiteral("NULL")));
        const db::ResultSet rows = connection.query(
            QStringLiteral("select utf8, latin1, utf8 = %1 from textos").arg(connection.literal(value)));
        ASSERT_EQ(rows.rowCount(), 1u) << mode;
        EXPECT_EQ(QString::fromUtf8(rows.value(0, 0).value_or(QByteArrayView()).toByteArray()), value) << mode;
        if (inLatin1) {
            EXPECT_EQ(QString::fromUtf8(rows.value(0, 1).value_or(QByteArrayView()).toByteArray()), value) << mode;
        }
        EXPECT_EQ(rows.value(0, 2).value_or(QByteArrayView()).toByteArray(), QByteArray("1")) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, Literal,
    testing::Values(LiteralCase{"apostrophe", QStringLiteral("D'ÁVILA")},
                    LiteralCase{"backslashBeforeAnApostrophe", QStringLiteral("\\' or 1=1 -- ")},
                    LiteralCase{"backslashAtTheEnd", QStringLiteral("fim\\")},
                    LiteralCase{"nul", QString(QStringLiteral("antes")) + QChar(0) + QStringLiteral("depois")},
                    LiteralCase{"controlZ", QString(QStringLiteral("a")) + QChar(0x1a) + QStringLiteral("b")},
                    LiteralCase{"lineBreaks", QStringLiteral("linha\r\nquebrada")},
                    LiteralCase{"doubleQuotes", QStringLiteral("\"aspas\"")},
                    LiteralCase{"latin1Accents", QStringLiteral("Ação çedilha ñ ü")},
                    LiteralCase{"outsideLatin1", QStringLiteral("😀 مرحبا")},
                    LiteralCase{"percentAndArgMarks", QStringLiteral("100% %1 %2")}, LiteralCase{"empty", QString()}),
    support::CaseName());

// No value is NULL, not an empty text.
TEST(Literals, NoValueIsNull)
{
    TestDatabases dbs;
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    const db::ResultSet rows = connection.query(
        QStringLiteral("select %1 is null, %2 is null")
            .arg(connection.literal(std::optional<QString>()), connection.literal(std::optional<QString>(QString()))));
    ASSERT_EQ(rows.rowCount(), 1u);
    EXPECT_EQ(rows.value(0, 0).value_or(QByteArrayView()).toByteArray(), QByteArray("1"));
    EXPECT_EQ(rows.value(0, 1).value_or(QByteArrayView()).toByteArray(), QByteArray("0"));
}

// Every byte there is, as a hexadecimal literal, reaches a binary column as
// it is.
TEST(Literals, HexadecimalLiteralsCarryAnyByte)
{
    TestDatabases dbs;
    dbs.local(QStringLiteral("create table bytes (b varbinary(300))"));
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    connection.execute(QStringLiteral("insert into bytes values (%1), (%2)")
                           .arg(db::hexLiteral(all), db::hexLiteral(QByteArrayView())));
    const db::ResultSet rows = connection.query(QStringLiteral("select b from bytes order by length(b) desc"));
    ASSERT_EQ(rows.rowCount(), 2u);
    EXPECT_EQ(rows.value(0, 0).value_or(QByteArrayView()).toByteArray(), all);
    EXPECT_EQ(rows.value(1, 0).value_or(QByteArrayView("?")).toByteArray(), QByteArray());
}

// Rows cut by the row bound and by the byte bound, whichever comes first; a
// row alone is a statement whatever its size; no rows, no statement.
TEST(Batches, CutByRowsAndBytesInOrder)
{
    const auto cut = [](const std::vector<int>& sizes, std::size_t maxRows, std::uint64_t maxBytes) {
        std::vector<std::vector<int>> batches;
        db::forEachBatch(
            sizes, maxRows, maxBytes, [](int size) { return static_cast<std::uint64_t>(size); },
            [&batches](std::vector<int> batch) { batches.push_back(std::move(batch)); });
        return batches;
    };
    using Batches = std::vector<std::vector<int>>;
    EXPECT_EQ(cut({}, 2, 10), Batches{});
    EXPECT_EQ(cut({1, 1, 1, 1, 1}, 2, 100), (Batches{{1, 1}, {1, 1}, {1}}));
    EXPECT_EQ(cut({4, 4, 4, 4}, 10, 8), (Batches{{4, 4}, {4, 4}}));
    EXPECT_EQ(cut({3, 4, 5}, 10, 8), (Batches{{3, 4, 5}}));
    EXPECT_EQ(cut({20, 1, 1}, 10, 8), (Batches{{20}, {1, 1}}));
    EXPECT_EQ(cut({1, 1, 1}, 0, 8), (Batches{{1}, {1}, {1}}));
}

// Rows of text many times the bound of one statement go in statements the
// server takes, each under the bound but for its last row, and all of them
// arrive; a row of exactly the bound goes alone.
TEST(Batches, StatementsTheServerTakes)
{
    TestDatabases dbs;
    dbs.local(QStringLiteral("create table partes (n int primary key, texto longtext)"));
    db::Connection connection;
    connection.settings() = dbs.localSettings();
    const std::uint64_t bound = db::batchBytes(connection);
    ASSERT_GT(bound, 1024u);
    ASSERT_LE(bound, connection.schema().maxAllowedPacket() / 2);

    const auto tuple = [](int n, std::uint64_t bytes) {
        const QString head = QStringLiteral("(%1, '").arg(n);
        const auto fill = static_cast<qsizetype>(bytes) - head.size() - 2;
        return head + QString(fill, QLatin1Char('x')) + QStringLiteral("')");
    };
    QStringList parts;
    parts << tuple(0, bound - 1); // the part and its separator: the bound exactly
    for (int n = 1; n <= 12; ++n)
        parts << tuple(n, bound / 5 + static_cast<std::uint64_t>(n));
    ASSERT_EQ(static_cast<std::uint64_t>(parts.front().toUtf8().size()) + 1, bound);

    std::vector<qsizetype> sizes;
    qsizetype sent = 0;
    db::forEachBatch(connection, parts, 1000, [&](const QStringList& batch) {
        sizes.push_back(batch.size());
        sent += batch.size();
        std::uint64_t bytes = 0;
        for (qsizetype i = 0; i + 1 < batch.size(); ++i)
            bytes += static_cast<std::uint64_t>(batch[i].toUtf8().size()) + 1;
        EXPECT_LT(bytes, bound);
        connection.execute(QStringLiteral("insert into partes values ") + batch.join(QLatin1Char(',')));
    });
    EXPECT_EQ(sent, parts.size());
    ASSERT_GE(sizes.size(), 4u);
    EXPECT_EQ(sizes.front(), 1);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*), sum(n) from partes")),
              QStringList{QStringLiteral("13|78")});
}

} // namespace
