#pragma once

// What the fault tests share: the relay's stop and restart, a school loaded
// into the test databases, comparisons of what the cloud holds, and a window
// whose connections go through relays.
//
// The servers never really stop: each connection goes through a relay of our
// own, which resets the open sessions and turns newcomers away as a stopped
// server would, and lets them through again as a restarted one would.

#include "HeldRow.h"
#include "TestPrinting.h"
#include "WindowFixture.h"
#include "relay/TcpProxy.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace faults {

using support::HeldRow;

using Clock = std::chrono::steady_clock;

// Every failure must reach the operator well within this; the connections
// involved give up after one or two seconds.
inline constexpr std::chrono::seconds bound{20};

std::string serverHost();
unsigned short serverPort();

// The server behind the relay stops: open sessions are reset once `bytes`
// more have gone up to it, and nobody new gets in.
void stop(support::TcpProxy& line, std::size_t bytes = 0);
void restart(support::TcpProxy& line);

void quickToGiveUp(db::ConnectionSettings& settings, unsigned seconds);
// Timeouts that no answer of a loaded machine comes near, for the part of a
// test that must succeed once the fault is over.
void patient(db::ConnectionSettings& settings);

extern const QString schoolCnpj;

// A school of `students` students in three classes, each with a grade in
// every one of `subjects` subjects, a phone for the mother and an IMEI for the
// father; in the cloud, another school's grades and this school's from an
// earlier run.
void loadSchool(support::TestDatabases& dbs, int students, int subjects);

// Announcements waiting to go up, each with a text of its own.
void queueAnnouncements(support::TestDatabases& dbs, int count);

// Devices of the students' mothers, as the guardians' app registers them.
void registerDevices(support::TestDatabases& dbs, int count);

// The cloud grades, in the order stored, without their key.
QStringList cloudGrades(support::TestDatabases& dbs, const QString& where = QStringLiteral("1 = 1"));

// The same rows whatever their order: the extraction orders by class and
// student only, so two runs may send one student's subjects in another order.
QStringList sorted(QStringList rows);

int count(const QStringList& oneValue);

// Equal lists, or where they part.
testing::AssertionResult sameRows(const QStringList& actual, const QStringList& expected);

// Whether the box at position `at` of those shown is an error.
testing::AssertionResult anError(const QStringList& shown, qsizetype at);

// The long jobs that let the window handle events while they run.
enum class Job { Grades, Announcements, Devices };

// A window whose cloud connection, and on request its local one, goes
// through a relay.
class FaultTest : public testing::Test, public support::WindowFixture {
protected:
    FaultTest();
    ~FaultTest() override;

    // What one run without any fault leaves in the cloud, from databases
    // loaded the same way.
    QStringList gradesOfARunWithoutFaults(int students, int subjects, const QString& where = QStringLiteral("1 = 1"));

    void publish();
    // Starts the job as the operator would (the upload as the cycle would),
    // answering its question with yes.
    void run(Job job);
    void search(const QString& text);
    QStringList listed();
    // The student list, rebuilt for a name as the operator types it.
    int select(const QString& name);
    int schoolGrades();
    int sent();
    // Local rows marked as sent whose cloud row is missing.
    int sentButNotInTheCloud();
    // Local rows, sent or not, without any cloud row.
    int neverInTheCloud();
    long long secondsSince(Clock::time_point start);
    // A session cut on the way to the school's server holds the school's
    // lock until the server notices, which a loaded machine takes a moment
    // to do: waits for that, up to ten seconds, then fails.
    void waitForTheSchoolsLock();

    support::TcpProxy cloudLine{serverHost(), serverPort()};
    support::TcpProxy localLine{serverHost(), serverPort()};
};

} // namespace faults
