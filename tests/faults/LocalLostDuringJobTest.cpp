// The local server drops the session while a long job lets the window handle
// events, and the operator's typing in the name box is what finds out. The
// job's own query went with the session: the job ends with the connection's
// error instead of taking the closed result for the end of its data.

#include "FaultSupport.h"

#include "app/Gauge.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace {

using namespace faults;
using faults::operator<<;

// When the session is lost: the first time the job lets events run with its
// gauges showing this much done.
enum class When { AtOnce, AfterAThirdOfTheGrades, AfterTheFirstBatchOfAnnouncements };

struct LostCase {
    const char* name;
    Job job;
    When when;
};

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
                || (when == When::AfterAThirdOfTheGrades && window->Gauge1->progress() >= 1000)
                || (when == When::AfterTheFirstBatchOfAnnouncements && window->Gauge2->progress() >= 500);
            if (!due)
                return;
            watch->stop();
            localLine.cutAfter(0);
            window->Edit2->setText(QStringLiteral("ÁVILA 1"));
            localLine.cutAfter(std::nullopt);
        });
        watch->start();
    }
};

TEST_P(FaultLocalLostDuringJob, EndsWithTheConnectionsErrorInsteadOfReportingSuccess)
{
    const LostCase& c = GetParam();
    open();
    window->ConexaoRemota.connect();
    loseTheSession(c.when);
    run(c.job);

    // The name box's own error, then the job's: no success of any kind.
    const QStringList errors = dialogs.shown.filter(QStringLiteral("error|"));
    ASSERT_EQ(errors.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.last().contains(QStringLiteral("Lost connection")) || errors.last().contains(QStringLiteral("gone away")))
        << errors.last().toStdString();
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("inform|")), QStringList());
    EXPECT_FALSE(window->jobRunning());
    // Nothing marked as sent is missing from the cloud.
    EXPECT_EQ(sentButNotInTheCloud(), 0);

    // The next run, with the server back, does the whole job.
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
        EXPECT_EQ(count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where IMEIMae is not null"))), 40);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultLocalLostDuringJob,
    testing::Values(LostCase{"gradesBeforeTheFirstRow", Job::Grades, When::AtOnce},
                    LostCase{"gradesAfterTheFirstStatement", Job::Grades, When::AfterAThirdOfTheGrades},
                    LostCase{"announcementsAfterTheFirstBatch", Job::Announcements,
                             When::AfterTheFirstBatchOfAnnouncements},
                    LostCase{"devicesAfterReadingTheEnrolments", Job::Devices, When::AtOnce}),
    support::CaseName());

} // namespace
