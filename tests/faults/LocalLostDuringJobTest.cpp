// The local server drops the session while a long job lets the window handle
// events, and the operator's typing in the name box is what finds out. The
// job's own query went with the session: the job ends with the connection's
// error instead of taking the closed result for the end of its data.

#include "FaultSupport.h"

#include "app/Gauge.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace faults;

// When the session is lost: the first time the job lets events run with its
// gauges showing this much done.
enum class When { AtOnce, AfterAThirdOfTheGrades, AfterTheFirstBatchOfAnnouncements };

struct LostCase {
    const char* name;
    Job job;
    When when;
};

void PrintTo(const LostCase& c, std::ostream* out)
{
    *out << c.name;
}

class FaultLocalLostDuringJob : public FaultTest, public testing::WithParamInterface<LostCase> {
protected:
    FaultLocalLostDuringJob()
    {
        settings.local.port = localLine.port();
        loadSchool(dbs, 150, 20); // 3000 grades: three statements
        queueAnnouncements(dbs, 1200); // three batches
        registerDevices(dbs, 40);
    }

    // A timer of no interval fires once each time the job lets events run.
    void loseTheSession(When when)
    {
        auto* watch = new QTimer(window.get());
        watch->setInterval(0);
        QObject::connect(watch, &QTimer::timeout, window.get(), [this, watch, when] {
            const bool due = when == When::AtOnce
                          || (when == When::AfterAThirdOfTheGrades && janela().andamento().progress() >= 1000)
                          || (when == When::AfterTheFirstBatchOfAnnouncements
                              && janela().andamentoDosComunicados().progress() >= 500);
            if (!due)
                return;
            watch->stop();
            localLine.cutAfter(0);
            janela().filtrarAlunos(QStringLiteral("ÁVILA 1"));
            localLine.cutAfter(std::nullopt);
        });
        watch->start();
    }
};

TEST_P(FaultLocalLostDuringJob, EndsWithTheConnectionsErrorInsteadOfReportingSuccess)
{
    const LostCase& c = GetParam();
    open();
    window->conexaoRemota().connect();
    loseTheSession(c.when);
    run(c.job);

    // The name box's own error, then the job's: no success of any kind.
    const QStringList errors = dialogs.shown.filter(QStringLiteral("error|"));
    ASSERT_EQ(errors.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.last().contains(QStringLiteral("Lost connection"))
                || errors.last().contains(QStringLiteral("gone away")))
        << errors.last().toStdString();
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("inform|")), QStringList());
    EXPECT_FALSE(window->jobRunning());
    // Nothing marked as sent is missing from the cloud.
    EXPECT_EQ(sentButNotInTheCloud(), 0);

    // The next run, with the server back, does the whole job.
    waitForTheSchoolsLock();
    dialogs.shown.clear();
    run(c.job);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("error|")), QStringList());
    switch (c.job) {
    case Job::Grades:
        EXPECT_EQ(schoolGrades(), 3000);
        break;
    case Job::Announcements:
        EXPECT_EQ(sent(), 1200);
        EXPECT_EQ(neverInTheCloud(), 0);
        break;
    case Job::Devices:
        EXPECT_EQ(count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where IMEIMae is not null"))),
                  40);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultLocalLostDuringJob,
                         testing::Values(LostCase{"gradesBeforeTheFirstRow", Job::Grades, When::AtOnce},
                                         LostCase{"gradesAfterTheFirstStatement", Job::Grades,
                                                  When::AfterAThirdOfTheGrades},
                                         LostCase{"announcementsAfterTheFirstBatch", Job::Announcements,
                                                  When::AfterTheFirstBatchOfAnnouncements},
                                         LostCase{"devicesAfterReadingTheEnrolments", Job::Devices, When::AtOnce}),
                         support::CaseName());

// The cloud is asked about its table while the school's server runs the
// extraction. A cloud silent for long enough that the school's server gives
// up sending an extraction nobody reads must not cost the publication.
class FaultLocalLostWhileTheCloudIsAsked : public FaultTest {
protected:
    FaultLocalLostWhileTheCloudIsAsked()
    {
        settings.local.port = localLine.port();
        loadSchool(dbs, 150, 20);
    }
};

TEST_F(FaultLocalLostWhileTheCloudIsAsked, TheExtractionRunsAgain)
{
    open();
    window->conexaoRemota().connect();
    // The extraction waits on the school's server for a table the test
    // holds, so that its session is dropped while the statement is there.
    db::Connection holder;
    holder.settings() = dbs.localSettings();
    holder.execute(QStringLiteral("lock tables cadparametos write"));
    cloudLine.pause(true);
    bool extracting = false;
    std::thread school([&] {
        // Once the extraction runs, the school's server drops the session
        // that asked for it while the cloud says nothing (its other
        // sessions, the school's lock among them, stay).
        extracting = dbs.untilSessions(QStringLiteral("INFO like 'select  cadempresa.fantasia%'"));
        localLine.cutOne(0); // the window's, the oldest
        holder.execute(QStringLiteral("unlock tables"));
        cloudLine.pause(false);
    });
    run(Job::Grades);
    school.join();

    EXPECT_TRUE(extracting) << "the extraction never ran";
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("error|")), QStringList());
    EXPECT_EQ(schoolGrades(), 3000);
    // The window's session, the lock's, and the one that read the answer.
    EXPECT_EQ(localLine.connectionsAccepted(), 3u);
}

// A session lost while a result's rows come in: the loss is raised as such,
// and the next use connects afresh, whether the rows were asked for at once
// or sent for ahead.
TEST(FaultRowsCut, ASessionLostWhileRowsComeInIsLostAndReplacedAtTheNextUse)
{
    support::TestDatabases dbs;
    for (const bool ahead : {false, true}) {
        support::TcpProxy line{serverHost(), serverPort()};
        db::Connection connection;
        connection.settings() = dbs.cloudSettings();
        connection.settings().port = line.port();
        connection.connect();
        // Two megabytes at 200 KB/s: cut when a tenth has come.
        line.setRate(200000);
        const std::size_t before = line.traffic().down;
        std::thread cut([&] {
            while (line.traffic().down < before + 200000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            line.cutAfter(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            line.cutAfter(std::nullopt);
            line.setRate(std::nullopt);
        });
        const QString rows = QStringLiteral("select repeat('x', 1000) from seq_1_to_2000");
        try {
            if (ahead) {
                connection.send(rows);
                connection.receive();
            } else {
                connection.query(rows);
            }
            ADD_FAILURE() << "the rows came whole, ahead " << ahead;
        } catch (const db::Error& error) {
            EXPECT_TRUE(error.code() == 2013u || error.code() == 2006u || error.code() == 2026u)
                << error.code() << ' ' << error.message().toStdString() << ", ahead " << ahead;
        }
        cut.join();
        EXPECT_FALSE(connection.connected()) << "ahead " << ahead;
        EXPECT_EQ(connection.query(QStringLiteral("select 1")).value(0, 0)->toByteArray(), "1") << "ahead " << ahead;
    }
}

} // namespace
