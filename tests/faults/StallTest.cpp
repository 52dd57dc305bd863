// The cloud stops answering: every call fails within the timeouts, and works
// again once the cloud answers; the cycle, in the window and without one,
// ends with an error and stays due.

#include "FaultSupport.h"

#include "HeadlessProcess.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <vector>

namespace {

using namespace faults;
using support::HeadlessProcess;

// Runs a search, an announcement upload or a grade publication through the window while cloudLine,
// the relay to the cloud, is paused, then repeats it with the relay open again. FaultCloudStalls
// does this for one call at a time; FaultCycle does it for the whole cycle, by the window's timer
// handler and by a separate process run with --ciclo. Both fixtures prepare the settings and the
// databases in their constructors, before a test calls open(). Each stalled step is timed against
// bound and then checked for what it left behind.
enum class CloudCall { Search, Upload, Grades };

struct Stall {
    const char* name;
    CloudCall call;
    bool sessionOpen; // the window had reached the cloud before it stalled
};

void PrintTo(const Stall& c, std::ostream* out)
{
    *out << c.name;
}

class FaultCloudStalls : public FaultTest, public testing::WithParamInterface<Stall> {
protected:
    FaultCloudStalls()
    {
        quickToGiveUp(settings.cloud, 1);
        // Three students with two subjects each make the 6 grades expected after a publication;
        // the 2 seen before it are the school's earlier ones.
        loadSchool(dbs, 3, 2);
        registerDevices(dbs, 3);
    }
    void call(CloudCall what)
    {
        switch (what) {
        case CloudCall::Search:
            search(QString());
            break;
        case CloudCall::Upload:
            run(Job::Announcements);
            break;
        case CloudCall::Grades:
            run(Job::Grades);
            break;
        }
    }
};

TEST_P(FaultCloudStalls, FailsWithinTheTimeoutsAndWorksOnceItAnswersAgain)
{
    const Stall& c = GetParam();
    queueAnnouncements(dbs, 1);
    open();
    if (c.sessionOpen) {
        search(QString());
        ASSERT_EQ(dialogs.shown, QStringList());
    }
    cloudLine.pause(true);

    const auto started = Clock::now();
    call(c.call);
    EXPECT_LT(Clock::now() - started, bound);
    EXPECT_TRUE(anError(dialogs.shown, c.call == CloudCall::Grades ? 1 : 0));
    const qsizetype boxes = dialogs.shown.size();
    EXPECT_EQ(sent(), 0);
    EXPECT_EQ(schoolGrades(), 2);

    // From here on the call must work, however slowly a loaded machine
    // answers: the session it opens in place of the stalled one waits long.
    cloudLine.pause(false);
    patient(window->conexaoRemota().settings());
    call(c.call);
    switch (c.call) {
    case CloudCall::Search:
        EXPECT_EQ(dialogs.shown.size(), boxes);
        EXPECT_EQ(listed().size(), 3);
        break;
    case CloudCall::Upload:
        EXPECT_EQ(dialogs.shown.size(), boxes);
        EXPECT_EQ(sent(), 1);
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 1);
        break;
    case CloudCall::Grades:
        EXPECT_EQ(dialogs.shown.size(), boxes + 2);
        EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
        EXPECT_EQ(schoolGrades(), 6);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultCalls, FaultCloudStalls,
                         testing::Values(Stall{"searchBeforeConnecting", CloudCall::Search, false},
                                         Stall{"searchOnAnOpenSession", CloudCall::Search, true},
                                         Stall{"uploadBeforeConnecting", CloudCall::Upload, false},
                                         Stall{"uploadOnAnOpenSession", CloudCall::Upload, true},
                                         Stall{"gradesBeforeConnecting", CloudCall::Grades, false}),
                         support::CaseName());

class FaultCycle : public FaultTest {
protected:
    FaultCycle()
    {
        quickToGiveUp(settings.cloud, 1);
        loadSchool(dbs, 3, 2);
        registerDevices(dbs, 3);
        queueAnnouncements(dbs, 1);
    }
    // What the cycle has done: the mothers' IMEIs, the announcements sent,
    // the school's grades.
    QString progress()
    {
        // One line of text holds all three counts, so a single comparison shows which part of the
        // cycle ran.
        return QStringLiteral("%1 IMEIs, %2 comunicados, %3 notas")
            .arg(count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where IMEIMae is not null"))))
            .arg(sent())
            .arg(schoolGrades());
    }
};

TEST_F(FaultCycle, AStalledCloudIsAnErrorAndTheRunStaysDueUntilItAnswers)
{
    open();
    janela().ligarTemporizador(true);
    janela().acertarContagem(QStringLiteral("00:00:00"));
    cloudLine.pause(true);

    const auto started = Clock::now();
    window->Timer1Timer();
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(progress(), QStringLiteral("0 IMEIs, 0 comunicados, 2 notas"));

    cloudLine.pause(false);
    patient(window->conexaoRemota().settings());
    window->Timer1Timer();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(pauses, (std::vector<int>{6000, 6000, 6000}));
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_EQ(progress(), QStringLiteral("3 IMEIs, 1 comunicados, 6 notas"));
}

TEST_F(FaultCycle, TheRunWithoutAWindowEndsWithAnErrorWhenTheCloudStalls)
{
    HeadlessProcess peraluz{QStringLiteral(PERALUZ_EXECUTABLE)};
    ASSERT_TRUE(peraluz.valid());
    const db::ConnectionSettings local = dbs.localSettings();
    db::ConnectionSettings cloud = dbs.cloudSettings();
    // Only the cloud's port is turned to the relay, so the pause leaves the local database within
    // reach.
    cloud.port = cloudLine.port();
    ASSERT_TRUE(peraluz.configure(local, cloud, {1, 1, 1}));
    cloudLine.pause(true);

    // The run is given twice the bound, so that one past the bound is seen
    // to end late rather than cut off by the wait.
    const auto started = Clock::now();
    const HeadlessProcess::Result result =
        peraluz.run({QStringLiteral("--ciclo")}, std::chrono::duration_cast<std::chrono::milliseconds>(2 * bound));
    ASSERT_TRUE(result.finished) << "still running after " << secondsSince(started) << " s";
    EXPECT_LT(Clock::now() - started, bound) << "ended after " << secondsSince(started) << " s";
    const QString& err = result.err;
    EXPECT_EQ(result.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(result.exitCode, 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("Erro: "))) << err.toStdString();
    // It names the cloud that stalled, as the run was told to reach it.
    EXPECT_TRUE(err.contains(QStringLiteral("\n  Ao conectar: servidor %1, porta %2, banco %3, usuário %4.\n")
                                 .arg(cloud.server)
                                 .arg(cloud.port)
                                 .arg(cloud.database, cloud.user)))
        << err.toStdString();
    // The message gives server, port, database and user, but must not give away the password.
    EXPECT_FALSE(err.contains(cloud.password));
    EXPECT_EQ(progress(), QStringLiteral("0 IMEIs, 0 comunicados, 2 notas"));
}

} // namespace
