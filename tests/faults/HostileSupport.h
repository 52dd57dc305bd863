#pragma once

// What the hostile-input tests share: the table of hostile values, the
// server's general log and the checks on the statements it holds, and a
// window whose sessions run in the mode under test.
//
// Every case runs twice: with the server's default escaping, and with both of
// the window's sessions in NO_BACKSLASH_ESCAPES mode, where a backslash is an
// ordinary character and only apostrophes may be doubled.

#include "GeneralLog.h"
#include "TestPrinting.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace hostile {

enum class Mode { Default, NoBackslashEscapes };

struct Hostile {
    std::string name;
    QString value;
    // The devices a search for the value lists, by code (the students, 1 to
    // 6, likewise). The search text is a LIKE pattern: % and _ are wildcards
    // and a backslash makes the next character literal, in both modes (the
    // server keeps the backslash as LIKE's escape character even with
    // NO_BACKSLASH_ESCAPES). The comparison ignores case and accents
    // (utf8mb4_general_ci).
    const char* found;
    Mode mode = Mode::Default;
};

// The table would otherwise print every character of the long value.
void PrintTo(const Hostile& hostile, std::ostream* out);

std::vector<Hostile> hostileValues(Mode mode);

extern const QString noBackslashEscapes;

// A value written into a statement of the test's own as hexadecimal, so that
// setting up never depends on the escaping under test.
QString sqlText(const QString& value);

// Compares bytes, telling where they first differ rather than printing
// values of a hundred thousand characters.
testing::AssertionResult sameBytes(const db::Cell& actual, const QString& expected);

// What RetiraAcentuacao leaves is upper-cased for the shift: the letters a to z only.
QString upperAZ(QString text);

// A guardian slot counts as filled with more than five characters.
QString slotHolding(const QString& value);

class HostileInput : public testing::TestWithParam<Hostile>, public support::WindowFixture {
protected:
    HostileInput();

    void SetUp() override;
    void TearDown() override;

    const QString& value() const { return GetParam().value; }
    bool withoutBackslashEscapes() const { return GetParam().mode == Mode::NoBackslashEscapes; }
    QString found() const { return QString::fromUtf8(GetParam().found); }

    // Opens the window and puts both its connections into the mode under
    // test: every session, the start-up one included, is opened anew with
    // the hook, which also notes the session's thread for the log.
    void openWindow();

    // Every table of both databases: its row count and checksum.
    std::map<QString, QString> tables();

    // Only the tables the job writes may have changed.
    void expectOnlyChanged(const QStringList& changing);
    QString localTable(const char* table) const
    {
        return QStringLiteral("`%1`.`%2`").arg(dbs.localName(), QLatin1String(table));
    }
    QString cloudTable(const char* table) const
    {
        return QStringLiteral("`%1`.`%2`").arg(dbs.cloudName(), QLatin1String(table));
    }

    // The rows of a SELECT as bytes.
    std::vector<db::Row> rows(const QString& database, const QString& select);
    std::vector<db::Row> localRows(const QString& select) { return rows(dbs.localName(), select); }
    std::vector<db::Row> cloudRows(const QString& select) { return rows(dbs.cloudName(), select); }

    // What the general log holds for the window's sessions: one statement
    // per call, each of the job's kinds, with nothing of a value outside its
    // literals; and among the literals, each of the texts the job should
    // have sent whole. Returns the statements, taken apart.
    std::vector<Dissected> expectStatementsUnchanged(const QStringList& kinds, const QStringList& sentWhole);

    static QString codes(db::Query& query, const char* column);

    // The six names the searches look through: the value inside a name, the
    // value alone, and four others that only wildcards or a collation match.
    QStringList names() const;

    int year = 0;
    std::unique_ptr<GeneralLog> log;
    QStringList sessions;
    std::map<QString, QString> before;
    QStringList triggered;
};

} // namespace hostile
