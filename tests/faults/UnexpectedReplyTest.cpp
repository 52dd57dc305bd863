// The cloud answers a question the program asks about it with a reply of a
// shape the question does not allow: no row, a NULL, a number no server
// would give, fewer columns, more rows. The relay answers the question itself
// with such a reply; the job ends with an error that says so, and the cloud
// keeps what it had.

#include "FaultSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace faults;
using support::TcpProxy;

// Opens the window, has the relay answer one chosen question with a crafted result, and runs a job
// that asks it. The questions are about the session, the table's columns, its indexes and the
// engine's transactions, each recognised by a piece of its text. The parameters pair a question
// with a bad reply and a job, and one test body checks the error, the untouched data and a second
// run with the relay no longer answering.
const QString unexpected = QStringLiteral("A resposta do servidor não é a esperada");

// The question every batching job asks about its session and its server.
const std::string sessionQuestion = "select @@max_allowed_packet";
// It has to stand above noRow, which copies it: objects of one file are initialised in the order
// they are defined.
const std::vector<std::string> sessionColumns{"@@max_allowed_packet", "connection_id()", "servidor", "version()"};

// Only the first cell varies, with nullopt standing for NULL; the other three hold usable values,
// so a failure can be traced to the size alone.
TcpProxy::CraftedResult sessionReply(std::optional<std::string> maxAllowedPacket)
{
    return {sessionColumns, {{std::move(maxAllowedPacket), "7", "nuvem:3306:1", "10.11.6-MariaDB"}}};
}

struct Reply {
    const char* name;
    std::string question; // a piece of the query's text
    TcpProxy::CraftedResult result;
    Job job;
};

void PrintTo(const Reply& c, std::ostream* out)
{
    *out << c.name;
}

class UnexpectedReply : public FaultTest, public testing::WithParamInterface<Reply> {
protected:
    UnexpectedReply()
    {
        // Three students by two subjects give the 6 grades, and the three announcements the 3
        // sent, that the second run must reach.
        loadSchool(dbs, 3, 2);
        queueAnnouncements(dbs, 3);
    }
};

TEST_P(UnexpectedReply, EndsTheJobWithAnErrorAndTheCloudKeepsWhatItHad)
{
    const Reply& c = GetParam();
    open();
    // Set after open() and before run(), so the crafted reply is in place when the job asks its
    // question.
    cloudLine.answerQueries(c.question, c.result);
    run(c.job);

    // The grade job shows a box before its work, so its error comes at index 1; the announcements'
    // error comes at index 0.
    const qsizetype box = c.job == Job::Grades ? 1 : 0;
    // This stops the test if the box is missing, because the lines below index the list directly.
    // It also shows that nothing follows the error: two boxes for grades, one for announcements.
    ASSERT_EQ(dialogs.shown.size(), box + 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, box));
    EXPECT_TRUE(dialogs.shown[box].contains(unexpected)) << dialogs.shown[box].toStdString();
    // The job must give up before it deletes: the school's 2 earlier grades are still there.
    EXPECT_EQ(schoolGrades(), 2);
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 0);

    // Once the cloud answers as it should, the same job goes through.
    cloudLine.stopAnswering();
    // Cleared so that positions count from zero again for the second run.
    dialogs.shown.clear();
    run(c.job);
    if (c.job == Job::Grades) {
        // value(1) gives an empty string if there is no second box, so a missing notice fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(dialogs.shown.value(1), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
        EXPECT_EQ(schoolGrades(), 6);
    } else {
        // Unlike the grades, announcements that go through show no box at all.
        EXPECT_EQ(dialogs.shown, QStringList());
        EXPECT_EQ(sent(), 3);
    }
}

// The columns are the right ones, but there is no row under them.
const TcpProxy::CraftedResult noRow{sessionColumns, {}};
// The number is the one used in a reply whose fault lies elsewhere; what is wrong here is that
// three of the four columns are absent.
const TcpProxy::CraftedResult fewerColumns{{"@@max_allowed_packet"}, {{"16777216"}}};

// A reply can be short in two ways: fewerColumns announces one column and fills it, while
// gradesARowShorterThanItsColumns announces three and gives a row of one cell. The questions about
// columns and indexes are tried with the grade job only; those about the session and transactions
// are tried with both jobs.
INSTANTIATE_TEST_SUITE_P(
    Replies, UnexpectedReply,
    testing::Values(
        Reply{"gradesNoRowForTheLargestStatement", sessionQuestion, noRow, Job::Grades},
        Reply{"gradesANullLargestStatement", sessionQuestion, sessionReply(std::nullopt), Job::Grades},
        Reply{"gradesALargestStatementOfNoBytes", sessionQuestion, sessionReply("0"), Job::Grades},
        Reply{"gradesALargestStatementOfOneByte", sessionQuestion, sessionReply("1"), Job::Grades},
        Reply{"gradesFewerColumnsAboutTheSession", sessionQuestion, fewerColumns, Job::Grades},
        Reply{"gradesANullSessionId",
              sessionQuestion,
              {sessionColumns, {{"16777216", std::nullopt, "nuvem:3306:1", "10.11.6-MariaDB"}}},
              Job::Grades},
        Reply{"gradesANullColumnName",
              "information_schema.COLUMNS",
              {{"COLUMN_NAME", "DATA_TYPE", "EXTRA"}, {{std::nullopt, "int", "auto_increment"}}},
              Job::Grades},
        Reply{"gradesANullDataType",
              "information_schema.COLUMNS",
              {{"COLUMN_NAME", "DATA_TYPE", "EXTRA"}, {{"id", std::nullopt, "auto_increment"}}},
              Job::Grades},
        Reply{"gradesFewerColumnsAboutTheTablesColumns",
              "information_schema.COLUMNS",
              {{"COLUMN_NAME"}, {{"id"}}},
              Job::Grades},
        Reply{"gradesANullIndexColumn",
              "information_schema.STATISTICS",
              {{"INDEX_NAME", "COLUMN_NAME", "NULLABLE"}, {{"PRIMARY", std::nullopt, ""}}},
              Job::Grades},
        Reply{"gradesARowShorterThanItsColumns",
              "information_schema.STATISTICS",
              {{"INDEX_NAME", "COLUMN_NAME", "NULLABLE"}, {{"PRIMARY"}}},
              Job::Grades},
        Reply{"gradesANullTransactionsAnswer",
              "information_schema.ENGINES",
              {{"TRANSACTIONS"}, {{std::nullopt}}},
              Job::Grades},
        Reply{"gradesTwoTransactionsAnswers",
              "information_schema.ENGINES",
              {{"TRANSACTIONS"}, {{"YES"}, {"NO"}}},
              Job::Grades},
        Reply{"announcementsNoRowForTheLargestStatement", sessionQuestion, noRow, Job::Announcements},
        Reply{"announcementsANullLargestStatement", sessionQuestion, sessionReply(std::nullopt), Job::Announcements},
        Reply{"announcementsALargestStatementOfNoBytes", sessionQuestion, sessionReply("0"), Job::Announcements},
        Reply{"announcementsALargestStatementOfOneByte", sessionQuestion, sessionReply("1"), Job::Announcements},
        Reply{"announcementsFewerColumnsAboutTheSession", sessionQuestion, fewerColumns, Job::Announcements},
        Reply{"announcementsANullTransactionsAnswer",
              "information_schema.ENGINES",
              {{"TRANSACTIONS"}, {{std::nullopt}}},
              Job::Announcements}),
    support::CaseName());

} // namespace
