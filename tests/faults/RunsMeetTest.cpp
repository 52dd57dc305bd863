// Runs of one school meet: the window's hourly run on the secretary's desk,
// a scheduler's run on the server, a button pressed meanwhile, a run killed
// halfway and the next one started by another user. Whatever the order,
// each announcement reaches the cloud once and the school's grades are
// there once.

#include "FaultSupport.h"
#include "HeadlessProcess.h"

#include "db/Connection.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace faults;
using namespace std::chrono_literals;
using support::HeadlessProcess;

constexpr int students = 30;
constexpr int subjects = 5;
constexpr int queued = 1200; // three statements of 500, 500 and 200 rows

class RunsMeet : public FaultTest {
protected:
    RunsMeet()
    {
        loadSchool(dbs, students, subjects);
        queueAnnouncements(dbs, queued);
    }

    // A run without a window, of another user: a data folder of its own.
    // None of these tests is about a line that stalls: its timeouts are
    // long enough for a loaded machine, and for a statement that waits for
    // the test.
    std::unique_ptr<HeadlessProcess> scheduledRun()
    {
        auto run = std::make_unique<HeadlessProcess>(
            HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE)));
        EXPECT_TRUE(run->valid());
        EXPECT_TRUE(run->configure(dbs.localSettings(), settings.cloud, {60, 60, 60}));
        return run;
    }

    void expectEachAnnouncementOnceAndMarked()
    {
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), queued);
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(distinct Comunicado) from cadcomunicado"))), queued);
        EXPECT_EQ(sent(), queued);
        EXPECT_EQ(sentButNotInTheCloud(), 0);
        EXPECT_EQ(count(dbs.localRows(QStringLiteral("select count(*) from peraluz_em_voo"))), 0);
    }

    void expectNothingDone()
    {
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 0);
        EXPECT_EQ(sent(), 0);
        EXPECT_EQ(cloudGrades(dbs, QStringLiteral("cliente like 'ANTIGA%'")).size(), 2);
    }

    // Another run of the school, elsewhere, holding the school's lock.
    std::unique_ptr<jobs::TravaDaEscola> anotherRunHolds()
    {
        db::Connection local;
        local.settings() = dbs.localSettings();
        jobs::prepararTabelas(local);
        return std::make_unique<jobs::TravaDaEscola>(dbs.localSettings(), QStringLiteral("envio automático"), 0s);
    }

    // Waits until no statement of `database` runs any more on the server but
    // the test's own: a killed program's last statement goes on without it.
    void waitUntilQuiet(const QString& database)
    {
        dbs.untilSessions(QStringLiteral("db = '%1' and command = 'Query' and id <> connection_id()").arg(database),
                          false, bound);
    }
};

// Two runs without a window started together, or one while the other
// uploads: the second waits for the first, then finds nothing left to send
// and replaces the grades the first published.
struct TogetherCase {
    const char* name;
    // The second starts while the first's upload waits for a row the test
    // holds, and the row is let go once the second asks for the school.
    bool whileTheFirstUploads;
};

void PrintTo(const TogetherCase& c, std::ostream* out)
{
    *out << c.name;
}

class RunsMeetTogether : public RunsMeet, public testing::WithParamInterface<TogetherCase> {};

TEST_P(RunsMeetTogether, LeaveEachAnnouncementAndEachGradeOnce)
{
    const TogetherCase& c = GetParam();
    cloudLine.setDelay(20ms); // long enough for the runs to overlap
    std::optional<HeldRow> held;
    if (c.whileTheFirstUploads) {
        held.emplace(dbs, false);
        dbs.cloudStatement(QStringLiteral("create trigger segura before insert on cadcomunicado for each row"
                                          " begin if new.CodCli = '700' then %1; end if; end")
                               .arg(HeldRow::waitForIt));
    }
    // The second waits for as long as the first may take on a loaded
    // machine.
    const QStringList arguments{QStringLiteral("--ciclo"), QStringLiteral("--espera"), QStringLiteral("300")};
    auto first = scheduledRun();
    auto second = scheduledRun();
    first->start(arguments);
    if (held) {
        EXPECT_TRUE(held->waitedFor()) << "the first run never uploaded";
        second->start(arguments);
        EXPECT_TRUE(dbs.untilSessions(QStringLiteral("INFO like 'SELECT GET_LOCK(%'")))
            << "the second run never asked for the school";
        held->release();
    } else {
        second->start(arguments);
    }
    const HeadlessProcess::Result one = first->finish(300s);
    const HeadlessProcess::Result two = second->finish(300s);
    ASSERT_TRUE(one.finished && two.finished);
    EXPECT_EQ(one.exitCode, 0) << one.out.toStdString() << one.err.toStdString();
    EXPECT_EQ(two.exitCode, 0) << two.out.toStdString() << two.err.toStdString();
    expectEachAnnouncementOnceAndMarked();
    EXPECT_EQ(schoolGrades(), students * subjects);
    // Exactly one of them sent the announcements.
    const QString all = QStringLiteral("  %1 comunicado(s) enviado(s)").arg(queued);
    EXPECT_NE(one.out.contains(all), two.out.contains(all)) << one.out.toStdString() << two.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, RunsMeetTogether,
                         testing::Values(TogetherCase{"startedTogether", false},
                                         TogetherCase{"theSecondWhileTheFirstRuns", true}),
                         support::CaseName());

// A run killed at each step of the upload, then a run of another user with
// another data folder: the record of rows in flight is where the second
// finds it, and no announcement goes twice.
struct KillCase {
    const char* name;
    bool local; // the trigger's table is the school's, not the cloud's
    const char* when; // the trigger's event and table
    const char* condition; // the row it holds the run at, sleeping
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.name;
}

class RunsMeetAfterAKill : public RunsMeet, public testing::WithParamInterface<KillCase> {};

TEST_P(RunsMeetAfterAKill, TheNextRunOfAnotherUserSendsNothingTwice)
{
    const KillCase& c = GetParam();
    const QString body = QStringLiteral(" for each row begin if %1 then set @pausa = sleep(2); end if; end")
                             .arg(QString::fromUtf8(c.condition));
    // The school's tables are the program's to make: its first start-up.
    {
        db::Connection local;
        local.settings() = dbs.localSettings();
        jobs::prepararTabelas(local);
    }
    const auto statement = [&](const QString& text) {
        if (c.local)
            dbs.localStatement(text);
        else
            dbs.cloudStatement(text);
    };
    statement(QStringLiteral("create trigger segura ") + QString::fromUtf8(c.when) + body);

    auto killed = scheduledRun();
    killed->start({QStringLiteral("--ciclo")});
    // The trigger's sleep shows in the server's list of sessions.
    if (!dbs.untilSessions(
            QStringLiteral("db = '%1' and state = 'User sleep'").arg(c.local ? dbs.localName() : dbs.cloudName()), true,
            bound)) {
        killed->kill();
        const HeadlessProcess::Result result = killed->finish(1s);
        FAIL() << "the run never got there: " << result.out.toStdString() << result.err.toStdString();
    }
    killed->kill();
    waitUntilQuiet(c.local ? dbs.localName() : dbs.cloudName());
    statement(QStringLiteral("drop trigger segura"));

    const HeadlessProcess::Result next = scheduledRun()->run({QStringLiteral("--ciclo")}, 120s);
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
    expectEachAnnouncementOnceAndMarked();
    EXPECT_EQ(schoolGrades(), students * subjects);
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, RunsMeetAfterAKill,
    testing::Values(
        KillCase{"beforeTheRecordIsWritten", true, "before insert on peraluz_em_voo", "1"},
        KillCase{"withTheStatementOnTheWire", false, "before insert on cadcomunicado", "new.CodCli = '501'"},
        KillCase{"afterTheCloudStoredIt", false, "after insert on cadcomunicado", "new.CodCli = '1000'"},
        KillCase{"afterTheMarking", true, "after update on cadcomunicado", "new.CodCli = 1000 and new.Enviado = 'S'"},
        KillCase{"beforeTheRecordIsRemoved", true, "before delete on peraluz_em_voo", "1"}),
    support::CaseName());

TEST_F(RunsMeet, ARunWithoutAWindowWaitsForTheSchoolThenEndsWithItsOwnCodeNamingTheHolder)
{
    const auto held = anotherRunHolds();
    const HeadlessProcess::Result result = scheduledRun()->run({QStringLiteral("--ciclo"), QStringLiteral("--espera"),
                                                                QStringLiteral("2")},
                                                               60s);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 7) << result.out.toStdString() << result.err.toStdString();
    const QString holder = QStringLiteral(
                               "Outra tarefa do Peraluz está em andamento nesta escola: envio automático em %1")
                               .arg(QSysInfo::machineHostName());
    EXPECT_TRUE(
        result.out.contains(QStringLiteral("Aguardando a vez da escola: ") + holder.mid(holder.indexOf(u':') + 2)))
        << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(holder)) << result.err.toStdString();
    expectNothingDone();
}

TEST_F(RunsMeet, ARunWithoutAWindowGoesOnOnceTheHolderLetsGo)
{
    auto held = anotherRunHolds();
    auto waiting = scheduledRun();
    waiting->start({QStringLiteral("--ciclo"), QStringLiteral("--espera"), QStringLiteral("300")});
    EXPECT_TRUE(dbs.untilSessions(QStringLiteral("INFO like 'SELECT GET_LOCK(%'")))
        << "the run never asked for the school";
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 0);
    held.reset();
    const HeadlessProcess::Result result = waiting->finish(120s);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    expectEachAnnouncementOnceAndMarked();
}

TEST_F(RunsMeet, TheWindowsHourlyRunSkipsItsHourWithoutABox)
{
    const auto held = anotherRunHolds();
    open();
    janela().ligarTemporizador(true);
    janela().acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    expectNothingDone();
}

TEST_F(RunsMeet, AButtonSaysWhoHoldsTheSchoolAndDoesNothing)
{
    const auto held = anotherRunHolds();
    open();
    dialogs.answer(true);
    janela().enviarNotas();
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.shown[1].startsWith(
        QStringLiteral("warn|Atenção|Outra tarefa do Peraluz está em andamento nesta escola: envio automático em ")))
        << dialogs.shown[1].toStdString();
    dialogs.answer(true);
    janela().aplicarTelefones();
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("warn|Atenção|Outra tarefa do Peraluz")))
        << dialogs.shown.last().toStdString();
    expectNothingDone();
}

// Two programs opening a school that has none of the program's tables yet,
// at the same moment (two machines whose hourly runs start together): both
// record the version the tables reached, and neither stops there. A session
// holding the empty version table keeps the first at that write until the
// second has come as far as it can.
TEST_F(RunsMeet, TwoProgramsPreparingTheSchoolsTablesTogetherBothGetThere)
{
    dbs.local(QStringLiteral("create table peraluz_versao (versao int not null)"));
    db::Connection holder;
    holder.settings() = dbs.localSettings();
    holder.begin(db::Connection::Isolation::RepeatableRead);
    holder.query(QStringLiteral("select * from peraluz_versao for update"));

    std::array<QString, 2> failures;
    std::vector<std::thread> programs;
    for (QString& failure : failures) {
        programs.emplace_back([this, &failure] {
            try {
                db::Connection local;
                local.settings() = dbs.localSettings();
                jobs::prepararTabelas(local);
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
        });
    }
    const bool bothWait = dbs.untilSessions(
        QStringLiteral("(select count(*) from information_schema.processlist where db = '%1'"
                       " and (info like 'insert into peraluz_versao%' or info like 'select get_lock%')) = 2")
            .arg(dbs.localName()),
        true, bound);
    holder.commit();
    for (std::thread& program : programs)
        program.join();
    EXPECT_TRUE(bothWait);
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    EXPECT_EQ(dbs.localRows(QStringLiteral("select versao from peraluz_versao")),
              QStringList{QString::number(jobs::versaoDasTabelas())});
}

// The lock's session ends under a running job (a server restarted, an
// administrator's KILL): another run may take the school now, so the job
// stops before its next write and leaves what it had not committed.
TEST_F(RunsMeet, AJobThatLosesTheSchoolStopsBeforeItWrites)
{
    // The publication's statement waits in the cloud for a row the test
    // holds while the administrator ends the lock's session.
    HeldRow held(dbs, false);
    dbs.cloudStatement(QStringLiteral("create trigger lento before insert on notas for each row begin"
                                      " if new.codcli = '15' and new.disciplina = 'DISCIPLINA 1' then %1; end if; end")
                           .arg(HeldRow::waitForIt));
    open();
    bool killed = false;
    std::thread administrator([this, &held, &killed] {
        db::Connection watcher;
        watcher.settings() = dbs.localSettings();
        watcher.connect();
        const QStringList holder = held.waitedFor(bound)
                                     ? dbs.localRows(QStringLiteral("select sessao from peraluz_trava"))
                                     : QStringList();
        if (!holder.isEmpty()) {
            watcher.execute(QStringLiteral("kill ") + holder.first());
            // The server lets go of the lock as the session ends.
            killed = dbs.untilSessions(QStringLiteral("ID = ") + holder.first(), false, bound);
        }
        held.release();
    });
    publish();
    administrator.join();
    ASSERT_TRUE(killed) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, 1));
    EXPECT_TRUE(dialogs.shown[1].contains(QStringLiteral("A trava da escola se perdeu")))
        << dialogs.shown[1].toStdString();
    EXPECT_TRUE(dialogs.shown[1].endsWith(QStringLiteral("Nenhuma nota foi alterada na nuvem.")))
        << dialogs.shown[1].toStdString();
    EXPECT_EQ(cloudGrades(dbs, QStringLiteral("cliente like 'ANTIGA%'")).size(), 2);
    EXPECT_EQ(schoolGrades(), 2);
}

} // namespace
