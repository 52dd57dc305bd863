// The window closes while a job runs: the job ends quietly, with what it
// committed and nothing half written; the grade publication, one
// transaction, with nothing at all.

#include "FaultSupport.h"

#include "app/Gauge.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace {

using namespace faults;

struct CloseDuring {
    const char* name;
    Job job;
    int progress; // the window closes once the job's gauge has reached this
};

void PrintTo(const CloseDuring& c, std::ostream* out)
{
    *out << c.name;
}

class FaultClosedWindow : public FaultTest, public testing::WithParamInterface<CloseDuring> {
protected:
    // Closes the window at the first turn of the event loop at which `ready`
    // holds, as the operator would with the close button.
    void closeWhen(std::function<bool()> ready)
    {
        auto* watch = new QTimer(window.get());
        watch->setInterval(0);
        QObject::connect(watch, &QTimer::timeout, window.get(), [this, watch, ready] {
            if (ready()) {
                watch->stop();
                window->close();
            }
        });
        watch->start();
    }
};

TEST_P(FaultClosedWindow, EndsTheJobQuietlyWithWhatItCommittedAndNothingHalfWritten)
{
    const CloseDuring& c = GetParam();
    const int students = 300, subjects = 10;
    loadSchool(dbs, students, subjects);
    const QStringList earlierGrades = cloudGrades(dbs);
    queueAnnouncements(dbs, 2600);
    registerDevices(dbs, students);
    open();
    TGauge* gauge = c.job == Job::Announcements ? &janela().andamentoDosComunicados() : &janela().andamento();
    closeWhen([gauge, &c] { return gauge->progress() >= c.progress; });

    run(c.job);
    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("error|")), QStringList());
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("inform|")), QStringList());
    EXPECT_FALSE(window->conexaoLocal().connected());
    EXPECT_FALSE(window->conexaoRemota().connected());

    switch (c.job) {
    case Job::Grades: {
        // The earlier run's rows and the other school's, as they were.
        EXPECT_TRUE(sameRows(cloudGrades(dbs), earlierGrades));
        break;
    }
    case Job::Announcements:
        EXPECT_EQ(sent(), c.progress);
        EXPECT_EQ(sentButNotInTheCloud(), 0);
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), c.progress);
        break;
    case Job::Devices:
        // Each slot holds what it held or the device's IMEI, nothing else.
        EXPECT_EQ(count(dbs.localRows(QStringLiteral(
                      "select count(*) from cadcliente where IMEIMae = concat('36', lpad(codcli, 6, '0'))"))),
                  c.progress);
        EXPECT_EQ(count(dbs.localRows(QStringLiteral(
                      "select count(*) from cadcliente where IMEIPai <> concat('35', lpad(codcli, 6, '0'))"
                      " or IMEIResponsavel is not null"
                      " or (IMEIMae is not null and IMEIMae <> concat('36', lpad(codcli, 6, '0')))"))),
                  0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultJobs, FaultClosedWindow,
                         testing::Values(CloseDuring{"gradesBeforeTheFirstInsert", Job::Grades, 0},
                                         CloseDuring{"gradesAfterOneStatement", Job::Grades, 1000},
                                         CloseDuring{"gradesAfterTwoStatements", Job::Grades, 2000},
                                         CloseDuring{"announcementsAfterOneBatch", Job::Announcements, 500},
                                         CloseDuring{"announcementsAfterThreeBatches", Job::Announcements, 1500},
                                         CloseDuring{"devicesAfterAHundredSlots", Job::Devices, 100}),
                         support::CaseName());

} // namespace
