// The run without a window asked to stop while a job runs (systemd stopping
// the service, Ctrl+C at the prompt): it ends as a closed window ends a job,
// with what it committed and nothing half written, says so, and ends with a
// code of its own. The next run carries on from there.

#include "FaultSupport.h"
#include "HeadlessProcess.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QStringList>

#include <csignal>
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

    // The rows of that moment's statements go slowly enough to be caught
    // half-way.
    void slowDown(Moment moment)
    {
        switch (moment) {
        case Moment::Devices:
            dbs.localStatement(
                QStringLiteral("create trigger devagar before update on cadcliente for each row do sleep(0.01)"));
            break;
        case Moment::Announcements:
            dbs.cloudStatement(
                QStringLiteral("create trigger devagar before insert on cadcomunicado for each row do sleep(0.002)"));
            break;
        case Moment::GradeDeletes:
            dbs.cloudStatement(
                QStringLiteral("create trigger devagar before delete on notas for each row do sleep(1)"));
            break;
        case Moment::GradeInserts:
            dbs.cloudStatement(
                QStringLiteral("create trigger devagar before insert on notas for each row do sleep(0.001)"));
            break;
        }
    }

    // Whether the run is at that moment: some of the job's rows written, or
    // its statement running in the cloud.
    bool reached(Moment moment)
    {
        const auto running = [this](const char* statement) {
            // This test's cloud only: other tests insert grades on the same
            // server meanwhile.
            return count(dbs.cloudRows(QStringLiteral("select count(*) from information_schema.processlist"
                                                      " where db = '%1' and info like '%2%'")
                                           .arg(dbs.cloudName(), QLatin1String(statement))))
                 > 0;
        };
        switch (moment) {
        case Moment::Devices:
            return count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where IMEIMae is not null")))
                >= 100;
        case Moment::Announcements:
            return count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))) >= 500;
        case Moment::GradeDeletes:
            // A trigger's statement shows in place of the one that fired it.
            return running("do sleep(1)");
        case Moment::GradeInserts:
            return running("insert into notas");
        }
        return false;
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
};

TEST_P(FaultStopRequest, EndsTheJobCleanlyAndTheNextRunCarriesOn)
{
    const StopDuring& c = GetParam();
    const QStringList earlierGrades = cloudGrades(dbs);
    slowDown(c.moment);
    ASSERT_TRUE(peraluz.valid());
    ASSERT_TRUE(peraluz.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 30, 30}));

    const HeadlessProcess::Result stopped = peraluz.runAndSignal(
        {QStringLiteral("--ciclo")}, std::chrono::minutes(2), [&] { return reached(c.moment); }, c.requests);
    ASSERT_TRUE(stopped.finished);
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
        // The second request ends it at once.
        EXPECT_EQ(stopped.exitStatus, QProcess::CrashExit) << told;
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
    dbs.localStatement(QStringLiteral("drop trigger if exists devagar"));
    dbs.cloudStatement(QStringLiteral("drop trigger if exists devagar"));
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
