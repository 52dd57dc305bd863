// The run without a window asked to stop while a job runs (systemd stopping
// the service, Ctrl+C at the prompt): it ends as a closed window ends a job,
// with what it committed and nothing half written, says so, and ends with a
// code of its own. The next run carries on from there.

#include "FaultSupport.h"
#include "HeadlessProcess.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

namespace {

using namespace faults;
using support::HeadlessProcess;

constexpr int students = 300;
// Six statements of grades: more than the publication keeps on the line.
constexpr int subjects = 20;
constexpr int announcements = 2600;

// Where the run is when it is asked to stop.
enum class Moment { Devices, Announcements, GradeDeletes, GradeInserts };

struct StopDuring {
    const char* name;
    Moment moment;
    std::vector<int> requests;

    Job job() const
    {
        switch (moment) {
        case Moment::Devices:
            return Job::Devices;
        case Moment::Announcements:
            return Job::Announcements;
        default:
            return Job::Grades;
        }
    }
};

void PrintTo(const StopDuring& c, std::ostream* out)
{
    *out << c.name;
}

class FaultStopRequest : public FaultTest, public testing::WithParamInterface<StopDuring> {
protected:
    FaultStopRequest()
    {
        loadSchool(dbs, students, subjects);
        queueAnnouncements(dbs, announcements);
        registerDevices(dbs, students);
    }

    // One row of that moment's statements waits for a row the test holds:
    // the run is asked to stop while it waits there, and let go after, so
    // that it is caught half-way however slowly the machine goes.
    void holdAt(Moment moment)
    {
        switch (moment) {
        case Moment::Devices:
            // Half-way through the devices: the run looks for a request
            // every hundred.
            hold(true, "before update on cadcliente", "new.codcli = 150");
            break;
        case Moment::Announcements:
            // In the second statement of six.
            hold(false, "before insert on cadcomunicado", "new.CodCli = '700'");
            break;
        case Moment::GradeDeletes:
            hold(false, "before delete on notas", "true");
            break;
        case Moment::GradeInserts:
            // In the first statement of six.
            hold(false, "before insert on notas", "new.codcli = '15' and new.disciplina = 'DISCIPLINA 1'");
            break;
        }
    }

    void hold(bool local, const char* when, const char* condition)
    {
        held.emplace(dbs, local);
        const QString trigger = QStringLiteral("create trigger segura %1 for each row begin if %2 then %3; end if; end")
                                    .arg(QLatin1String(when), QLatin1String(condition), HeldRow::waitForIt);
        if (local)
            dbs.localStatement(trigger);
        else
            dbs.cloudStatement(trigger);
    }

    int devicesApplied()
    {
        return count(dbs.localRows(
            QStringLiteral("select count(*) from cadcliente where IMEIMae = concat('36', lpad(codcli, 6, '0'))")));
    }
    int inTheCloud() { return count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))); }

    // Every slot holds what it held or its device's IMEI; every announcement
    // is in the cloud at most once, and marked as sent exactly when it is
    // (after a run ended at once, the next run's to put right: what is in
    // the cloud unmarked is in the record of rows in flight).
    void expectNothingHalfWritten(bool everyMarkTrue = true)
    {
        EXPECT_EQ(count(dbs.localRows(QStringLiteral(
                      "select count(*) from cadcliente where IMEIPai <> concat('35', lpad(codcli, 6, '0'))"
                      " or IMEIResponsavel is not null"
                      " or (IMEIMae is not null and IMEIMae <> concat('36', lpad(codcli, 6, '0')))"))),
                  0);
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(distinct Comunicado) from cadcomunicado"))),
                  inTheCloud());
        if (everyMarkTrue) {
            EXPECT_EQ(sent(), inTheCloud());
        }
        EXPECT_EQ(sentButNotInTheCloud(), 0);
    }

    // The record of announcements in flight, where the program keeps it.
    QStringList recordsLeft()
    {
        QStringList found;
        QDirIterator files(peraluz.folder(), {QStringLiteral("comunicados-em-voo.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found << files.next();
        return found;
    }

    HeadlessProcess peraluz{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
    std::optional<HeldRow> held;
};

TEST_P(FaultStopRequest, EndsTheJobCleanlyAndTheNextRunCarriesOn)
{
    const StopDuring& c = GetParam();
    const QStringList earlierGrades = cloudGrades(dbs);
    holdAt(c.moment);
    ASSERT_TRUE(peraluz.valid());
    ASSERT_TRUE(peraluz.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 30, 30}));

    QString waiter;
    const HeadlessProcess::Result stopped = peraluz.runAndSignal(
        {QStringLiteral("--ciclo")}, std::chrono::minutes(2),
        [&] {
            waiter = held->waiter();
            return !waiter.isEmpty();
        },
        c.requests, [&] { held->release(); });
    ASSERT_TRUE(stopped.finished);
    ASSERT_FALSE(waiter.isEmpty()) << "the run never waited for the test's row";
    const std::string told = stopped.out.toStdString() + stopped.err.toStdString();
    if (c.requests.size() == 1) {
        EXPECT_EQ(stopped.exitStatus, QProcess::NormalExit) << told;
        EXPECT_EQ(stopped.exitCode, 8) << told;
        EXPECT_TRUE(stopped.err.contains(QStringLiteral("Interrompido"))) << told;
        EXPECT_EQ(stopped.unstampedLines, 0) << told;
        EXPECT_EQ(recordsLeft(), QStringList());
        // What the run says it sent is what reached the cloud.
        if (c.job() != Job::Devices) {
            EXPECT_TRUE(stopped.out.contains(QStringLiteral("  %1 comunicado(s) enviado(s)\n").arg(inTheCloud())))
                << told;
        }
        EXPECT_FALSE(stopped.out.contains(QStringLiteral("publicada"))) << told;
    } else {
        // The second request ends it at once. The statements it had put on
        // the line go on without it, and its session ends after them.
        EXPECT_EQ(stopped.exitStatus, QProcess::CrashExit) << told;
        EXPECT_TRUE(dbs.untilSessions(QStringLiteral("ID = ") + waiter, false)) << "its session never ended";
    }
    expectNothingHalfWritten(c.requests.size() == 1);
    switch (c.job()) {
    case Job::Devices:
        EXPECT_GE(devicesApplied(), 100);
        EXPECT_LT(devicesApplied(), students);
        EXPECT_EQ(inTheCloud(), 0);
        EXPECT_TRUE(sameRows(cloudGrades(dbs), earlierGrades));
        break;
    case Job::Announcements:
        EXPECT_EQ(devicesApplied(), students);
        EXPECT_GE(inTheCloud(), 500);
        EXPECT_LT(inTheCloud(), announcements);
        EXPECT_TRUE(sameRows(cloudGrades(dbs), earlierGrades));
        break;
    case Job::Grades:
        // The school's earlier grades and the other school's, as they were.
        EXPECT_EQ(devicesApplied(), students);
        EXPECT_EQ(inTheCloud(), announcements);
        EXPECT_TRUE(sameRows(cloudGrades(dbs), earlierGrades));
        break;
    }

    // The next run, at full speed, does the rest, each row once.
    dbs.localStatement(QStringLiteral("drop trigger if exists segura"));
    dbs.cloudStatement(QStringLiteral("drop trigger if exists segura"));
    const HeadlessProcess::Result next = peraluz.run({QStringLiteral("--ciclo")}, std::chrono::minutes(2));
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
    expectNothingHalfWritten();
    EXPECT_EQ(devicesApplied(), students);
    EXPECT_EQ(inTheCloud(), announcements);
    EXPECT_EQ(schoolGrades(), students * subjects);
    EXPECT_EQ(recordsLeft(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    FaultJobs, FaultStopRequest,
    testing::Values(StopDuring{"devicesBySigterm", Moment::Devices, {SIGTERM}},
                    StopDuring{"announcementsBySigterm", Moment::Announcements, {SIGTERM}},
                    StopDuring{"gradeDeletesBySigterm", Moment::GradeDeletes, {SIGTERM}},
                    StopDuring{"gradeInsertsBySigterm", Moment::GradeInserts, {SIGTERM}},
                    StopDuring{"gradeInsertsBySigint", Moment::GradeInserts, {SIGINT}},
                    StopDuring{"announcementsAskedTwice", Moment::Announcements, {SIGTERM, SIGINT}},
                    StopDuring{"gradeInsertsAskedTwice", Moment::GradeInserts, {SIGTERM, SIGINT}}),
    support::CaseName());

} // namespace
