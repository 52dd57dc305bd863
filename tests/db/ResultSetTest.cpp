// A result read at a row or a column that it does not have is the layer's
// error, whichever way the result came: a query's stored rows, or a prepared
// statement's.

#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Position {
    const char* name;
    bool prepared;
    std::size_t row;
    std::size_t column;
};

void PrintTo(const Position& c, std::ostream* out)
{
    *out << c.name;
}

class ResultSetOutOfRange : public testing::TestWithParam<Position> {};

TEST_P(ResultSetOutOfRange, IsTheLayersError)
{
    const Position& c = GetParam();
    db::Connection connection;
    connection.settings() = support::testServer();
    const QString select = QStringLiteral("select 'um', NULL");
    const db::ResultSet result = c.prepared ? connection.queryBound(select, {}) : connection.query(select);
    ASSERT_EQ(result.rowCount(), 1u);
    EXPECT_EQ(result.value(0, 0)->toByteArray(), QByteArray("um"));
    EXPECT_FALSE(result.value(0, 1).has_value());
    try {
        result.value(c.row, c.column);
        ADD_FAILURE() << "no error";
    } catch (const db::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("A resposta do servidor não é a esperada")))
            << error.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, ResultSetOutOfRange,
                         testing::Values(Position{"aColumnPastTheLast", false, 0, 2},
                                         Position{"aRowPastTheLast", false, 1, 0},
                                         Position{"farOff", false, 1000, 1000},
                                         Position{"aPreparedColumnPastTheLast", true, 0, 2},
                                         Position{"aPreparedRowPastTheLast", true, 1, 0}),
                         support::CaseName());

TEST(ResultSet, AnEmptyResultHasNoFirstRow)
{
    db::Connection connection;
    connection.settings() = support::testServer();
    const db::ResultSet result = connection.query(QStringLiteral("select 1 from dual where 0 = 1"));
    EXPECT_THROW(result.value(0, 0), db::Error);
}

// A batch always takes its first row, whatever its limits: one that is full
// while empty would never send anything.
TEST(Batch, TakesAtLeastOneRowWhateverItsLimits)
{
    for (const auto& [rows, bytes] : {std::pair<std::size_t, std::uint64_t>{10, 0}, {0, 100}, {0, 0}}) {
        db::Batch<int> batch(rows, bytes);
        EXPECT_FALSE(batch.full()) << rows << " rows, " << bytes << " bytes";
        batch.add(1, 8);
        EXPECT_TRUE(batch.full()) << rows << " rows, " << bytes << " bytes";
    }
}

} // namespace
