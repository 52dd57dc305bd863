// A grade publication on a cloud table with transactions is all or nothing
// for everyone else: readers see the school's previous grades until the new
// ones are all there, a publication that fails leaves the previous ones
// exactly, and other schools publishing meanwhile do not wait for it.

#include "FaultSupport.h"

#include "HeadlessProcess.h"

#include "app/Gauge.h"
#include "db/Connection.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace faults;
using support::HeadlessProcess;

const QString success = QStringLiteral("inform|Atenção|Processo concluído com sucesso");
const QString nothingChanged = QStringLiteral(" Nenhuma nota foi alterada na nuvem.");
// A whole run without a window, however loaded the machine: how soon a
// failure reaches the operator is what the bound is for.
constexpr std::chrono::milliseconds wholeRun = std::chrono::seconds(120);

class GradesAllOrNothing : public FaultTest {
protected:
    static constexpr int students = 150, subjects = 20; // 3000 rows: three statements

    // The school as published by an earlier run, with the marks of half of
    // the students changed since: the cloud holds the previous grades, and
    // the next run replaces those students' rows. With `everyRow`, the
    // record of the earlier run is gone, and the next run replaces every
    // row of the school.
    QStringList previousPublication(bool everyRow = false)
    {
        loadSchool(dbs, students, subjects);
        open();
        publish();
        EXPECT_EQ(dialogs.shown.value(1), success);
        dbs.local(QStringLiteral("update notas set m4 = 7.25 where codcli mod 2 = 0"));
        if (everyRow)
            dbs.local(QStringLiteral("delete from peraluz_notas_nuvem"));
        dialogs.shown.clear();
        janela().andamento().setProgress(0);
        return cloudGrades(dbs, school);
    }

    // How many rows of the school another session sees, and a checksum of
    // all their values.
    QString seenBy(db::Connection& reader)
    {
        const db::ResultSet result = reader.query(
            QStringLiteral(
                "select count(*), coalesce(sum(crc32(concat_ws('|', fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel,"
                " codcli, cliente, disciplina, m1, m2, m3, m4, media, recuperacao, premio, situacao, turma, turno,"
                " codperiodo, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal,"
                " DtLimDigPremio, ordemboletim))), 0) from notas where %1")
                .arg(school));
        return QString::fromUtf8(result.value(0, 0)->toByteArray()) + QLatin1Char('/')
             + QString::fromUtf8(result.value(0, 1)->toByteArray());
    }

    // Runs `action` once, at the first turn of the event loop at which the
    // job's gauge has reached `progress`.
    void when(int progress, std::function<void()> action)
    {
        auto* watch = new QTimer(window.get());
        watch->setInterval(0);
        QObject::connect(watch, &QTimer::timeout, window.get(), [this, watch, progress, action] {
            if (janela().andamento().progress() < progress)
                return;
            watch->stop();
            action();
        });
        watch->start();
    }

    // The school's rows as a new run leaves them: every grade, the new marks.
    void expectTheNewGrades()
    {
        EXPECT_EQ(schoolGrades(), students * subjects);
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from notas where %1 and m4 = 7.25").arg(school))),
                  students / 2 * subjects);
    }

    // The cloud session is left as the other jobs need it: committing every
    // statement on its own, at its usual isolation level.
    void expectAPlainSession()
    {
        if (!window->conexaoRemota().connected())
            return;
        db::Connection fresh;
        fresh.settings() = dbs.cloudSettings();
        const QString usual = QString::fromUtf8(
            fresh.query(QStringLiteral("select @@tx_isolation")).value(0, 0)->toByteArray());
        const db::ResultSet session = window->conexaoRemota().query(
            QStringLiteral("select @@in_transaction, @@tx_isolation, @@autocommit"));
        EXPECT_EQ(session.value(0, 0)->toByteArray(), "0");
        EXPECT_EQ(QString::fromUtf8(session.value(0, 1)->toByteArray()), usual);
        EXPECT_EQ(session.value(0, 2)->toByteArray(), "1");
    }

    const QString school = QStringLiteral("cnpj = '%1'").arg(schoolCnpj);
};

TEST_F(GradesAllOrNothing, ReadersSeeThePreviousGradesOrTheNewOnesNeverAMix)
{
    previousPublication();
    db::Connection reader;
    reader.settings() = dbs.cloudSettings();
    const QString before = seenBy(reader);
    // A sample each time the job lets events run: after the delete, and
    // after every statement.
    QStringList seen;
    auto* sampler = new QTimer(window.get());
    sampler->setInterval(0);
    QObject::connect(sampler, &QTimer::timeout, window.get(), [&] { seen << seenBy(reader); });
    sampler->start();

    publish();
    sampler->stop();
    ASSERT_EQ(dialogs.shown.value(1), success);
    const QString after = seenBy(reader);
    ASSERT_NE(after, before);
    EXPECT_GE(seen.size(), 3);
    for (const QString& sample : seen)
        EXPECT_TRUE(sample == before || sample == after)
            << sample.toStdString() << " is neither the previous grades (" << before.toStdString()
            << ") nor the new ones (" << after.toStdString() << ")";
    expectTheNewGrades();
    expectAPlainSession();
}

// Where the publication fails: a line cut at some number of bytes sent after
// the session opened (before the run, or once the gauge shows rows sent), or
// a line that stops answering. A grade statement of 1000 rows is about
// 240 KB, the statements ahead of the rows about 120 bytes.
struct Failure {
    const char* name;
    int atProgress; // -1: set before the run
    std::size_t bytes; // cut after this many more bytes
    bool refuseNew; // the cloud stays away until restarted
    bool stall; // the line goes silent instead of being cut
    bool duringCommit; // whether the cut can reach the commit itself
    bool everyRow = false; // the publication replaces every row, not only the changed students'
    // The school's first publication: the cloud holds its rows of another
    // program's run, and the next run must leave what a run without the
    // fault leaves.
    bool first = false;
};

void PrintTo(const Failure& c, std::ostream* out)
{
    *out << c.name;
}

class GradesAllOrNothingFailures : public GradesAllOrNothing, public testing::WithParamInterface<Failure> {};

TEST_P(GradesAllOrNothingFailures, LeaveThePreviousGradesExactlyAndSaySo)
{
    const Failure& c = GetParam();
    QStringList withoutTheFault;
    QStringList previous;
    if (c.first) {
        withoutTheFault = gradesOfARunWithoutFaults(students, subjects);
        ASSERT_EQ(withoutTheFault.size(), 1 + students * subjects);
        loadSchool(dbs, students, subjects);
        previous = cloudGrades(dbs, school);
        ASSERT_EQ(previous.size(), 2);
        open();
        window->conexaoRemota().connect();
    } else {
        previous = previousPublication(c.everyRow);
        ASSERT_EQ(previous.size(), students * subjects);
    }
    const QStringList everything = cloudGrades(dbs);
    const QStringList others = dbs.cloudRows(
        QStringLiteral("select cliente from notas where not %1 order by id").arg(school));
    const auto fail = [this, &c] {
        if (c.stall)
            cloudLine.pause(true);
        else if (c.refuseNew)
            stop(cloudLine, c.bytes);
        else
            cloudLine.cutAfter(c.bytes);
    };
    if (c.atProgress < 0)
        fail();
    else
        when(c.atProgress, fail);

    const auto started = Clock::now();
    publish();
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(anError(dialogs.shown, 1));
    const QString& error = dialogs.shown[1];
    if (c.duringCommit) {
        // A commit whose answer never came may have been carried out: the
        // box says the cloud holds one whole set, not which.
        EXPECT_TRUE(error.endsWith(nothingChanged) || error.contains(QStringLiteral("anteriores ou as novas")))
            << error.toStdString();
    } else {
        EXPECT_TRUE(error.endsWith(nothingChanged)) << error.toStdString();
    }
    // The connection's own error comes first.
    EXPECT_FALSE(error.startsWith(QStringLiteral("error|peraluz|") + nothingChanged.trimmed())) << error.toStdString();
    // A lost line is not the cloud refusing rows.
    EXPECT_EQ(janela().erros(), QString());
    EXPECT_FALSE(window->jobRunning());
    // The window still works while the cloud is away.
    EXPECT_EQ(select(QStringLiteral("ÁVILA 7")),
              count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where cliente like '%ÁVILA 7%'"))));
    EXPECT_EQ(dialogs.shown.size(), 2);

    if (c.stall)
        cloudLine.pause(false);
    restart(cloudLine);
    EXPECT_TRUE(sameRows(cloudGrades(dbs, school), previous));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cliente from notas where not %1 order by id").arg(school)), others);
    EXPECT_TRUE(sameRows(cloudGrades(dbs), everything));

    publish();
    EXPECT_EQ(dialogs.shown.size(), 4) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.shown.last(), success);
    EXPECT_EQ(janela().erros(), QString());
    if (c.first)
        EXPECT_TRUE(sameRows(sorted(cloudGrades(dbs)), sorted(withoutTheFault)));
    else
        expectTheNewGrades();
    expectAPlainSession();
}

// Each point where only the changed students' rows go, again where every row
// goes, and the points before the last statement in a first publication.
std::vector<Failure> faultPoints()
{
    const std::vector<Failure> changed{Failure{"inTheDelete", -1, 100, true, false, false},
                                       Failure{"inTheFirstInsert", -1, 2'000, true, false, false},
                                       Failure{"inTheSecondInsert", -1, 300'000, true, false, false},
                                       Failure{"inTheSecondInsertOnALineThatComesBack", -1, 300'000, false, false,
                                               false},
                                       Failure{"inTheLastInsert", 2000, 100'000, true, false, false},
                                       Failure{"afterTheLastInsert", 3000, 0, true, false, true},
                                       Failure{"inTheCommit", 3000, 5, true, false, true},
                                       Failure{"aLineThatGoesSilent", 1000, 0, false, true, false}};
    // Kept where their texts stay put as more are added.
    static std::deque<std::string> names;
    std::vector<Failure> all = changed;
    for (Failure failure : changed) {
        names.push_back(failure.name + std::string("EveryRow"));
        failure.name = names.back().c_str();
        failure.everyRow = true;
        all.push_back(failure);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        Failure failure = changed[i];
        names.push_back(failure.name + std::string("FirstPublication"));
        failure.name = names.back().c_str();
        failure.first = true;
        all.push_back(failure);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, GradesAllOrNothingFailures, testing::ValuesIn(faultPoints()),
                         support::CaseName());

// A statement the cloud refuses: an ordinary refusal undoes that statement
// only, so its rows are listed and the rest go in; a deadlock or a lock
// waited for too long is taken as a failure of the whole publication.
struct Refusal {
    const char* name;
    int code;
    bool failsTheRun;
};

void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.name;
}

class GradesAllOrNothingRefusals : public GradesAllOrNothing, public testing::WithParamInterface<Refusal> {};

TEST_P(GradesAllOrNothingRefusals, ListTheRowOrUndoTheRun)
{
    const Refusal& c = GetParam();
    const QStringList previous = previousPublication();
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on notas for each row begin"
                                      " if new.codcli = '78' and new.disciplina = 'DISCIPLINA 3' then"
                                      " signal sqlstate '45000' set message_text = 'recusado', mysql_errno = %1;"
                                      " end if; end")
                           .arg(c.code));
    publish();
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    if (c.failsTheRun) {
        EXPECT_EQ(dialogs.shown[1], QStringLiteral("error|peraluz|recusado.") + nothingChanged);
        EXPECT_EQ(janela().erros(), QString());
        EXPECT_TRUE(sameRows(cloudGrades(dbs, school), previous));
    } else {
        EXPECT_EQ(dialogs.shown[1], success);
        const QStringList listed = janela().erros().split(QStringLiteral("\n\n \n \n"), Qt::SkipEmptyParts);
        ASSERT_EQ(listed.size(), 1) << janela().erros().toStdString();
        EXPECT_TRUE(listed[0].contains(QStringLiteral(",  codcli='78'\n"))) << listed[0].toStdString();
        EXPECT_EQ(schoolGrades(), students * subjects - 1);
        EXPECT_EQ(count(dbs.cloudRows(
                      QStringLiteral("select count(*) from notas where %1 and codcli = '78'").arg(school))),
                  subjects - 1);
        // The refused row is one of the changed students'.
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from notas where %1 and m4 = 7.25").arg(school))),
                  students / 2 * subjects - 1);
    }
    expectAPlainSession();
}

INSTANTIATE_TEST_SUITE_P(CloudRefusals, GradesAllOrNothingRefusals,
                         testing::Values(Refusal{"aRowRefused", 1644, false}, Refusal{"aDeadlock", 1213, true},
                                         Refusal{"aLockWaitTimeout", 1205, true}),
                         support::CaseName());

// The server gives up on the whole transaction half-way, with rows already
// in: a real deadlock, told under the number a cluster node answers with
// when it gives up on a transaction, which is no number the publication
// knows. The statements after that point would run in a transaction of
// their own; the run must end with the server's error and the cloud keep the
// previous grades exactly.
TEST_F(GradesAllOrNothing, ATransactionTheServerEndedHalfWayEndsTheRunWhateverItsNumber)
{
    const QStringList previous = previousPublication();
    const QStringList others = dbs.cloudRows(
        QStringLiteral("select cliente from notas where not %1 order by id").arg(school));
    cloudLine.renumberErrors(1213, 1047);
    dbs.cloud(
        QStringLiteral("create table tranca (id int primary key) engine=InnoDB; insert into tranca values (1), (2);"
                       "create table lastro (id int) engine=InnoDB"));
    dbs.cloudStatement(QStringLiteral("create trigger tranca before insert on notas for each row begin"
                                      " if new.codcli = '78' and new.disciplina = 'DISCIPLINA 3' then"
                                      " select id into @primeira from tranca where id = 1 for update;"
                                      " select id into @segunda from tranca where id = 2 for update;"
                                      " end if; end"));
    // Another session, with much more to undo than ours, holds the second
    // lock; once our statement waits for it, it asks for the first, and the
    // server gives up on ours.
    db::Connection rival;
    rival.settings() = dbs.cloudSettings();
    // A cloud whose binary log records statements takes writes at REPEATABLE
    // READ only.
    rival.begin(rival.schema().statementBinlog() ? db::Connection::Isolation::RepeatableRead
                                                 : db::Connection::Isolation::ReadCommitted);
    rival.execute(QStringLiteral("insert into lastro select seq from seq_1_to_50000"));
    rival.execute(QStringLiteral("select id from tranca where id = 2 for update"));
    std::atomic<bool> waited = false;
    std::thread deadlock([&] {
        waited = dbs.untilSessions(QStringLiteral("INFO like 'select id into @segunda %'"));
        if (waited)
            rival.execute(QStringLiteral("select id from tranca where id = 1 for update"));
        rival.rollback();
    });
    publish();
    deadlock.join();

    ASSERT_TRUE(waited) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("error|peraluz|Deadlock found")))
        << dialogs.shown[1].toStdString();
    EXPECT_TRUE(dialogs.shown[1].endsWith(nothingChanged)) << dialogs.shown[1].toStdString();
    EXPECT_EQ(janela().erros(), QString());
    EXPECT_TRUE(sameRows(cloudGrades(dbs, school), previous));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cliente from notas where not %1 order by id").arg(school)), others);
    expectAPlainSession();
}

TEST_F(GradesAllOrNothing, AnotherSchoolPublishingMeanwhileDoesNotWaitForUs)
{
    previousPublication();
    // The other school runs Peraluz of its own, without a window, into the
    // same cloud table, on a line that gives up after five seconds.
    support::TestDatabases otherSchool;
    loadSchool(otherSchool, 40, 20);
    otherSchool.local(QStringLiteral("update cadempresa set fantasia = 'OUTRA ESCOLA', cnpj = '98.765.432/0001-10'"));
    HeadlessProcess peraluz{QStringLiteral(PERALUZ_EXECUTABLE)};
    ASSERT_TRUE(peraluz.valid());
    ASSERT_TRUE(peraluz.configure(otherSchool.localSettings(), dbs.cloudSettings(), {5, 5, 5}));
    const QString theirs = QStringLiteral("cnpj = '98765432000110'");

    db::Connection reader;
    reader.settings() = dbs.cloudSettings();
    std::optional<HeadlessProcess::Result> theirRun;
    QString oursMeanwhile;
    int theirsMeanwhile = -1;
    // Our school's statements are in, not yet committed, when theirs starts,
    // and stay so until it has ended: what they find in the cloud meanwhile,
    // not how soon they end, says that they did not wait for us.
    when(2000, [&] {
        theirRun = peraluz.run({QStringLiteral("--ciclo")}, wholeRun);
        oursMeanwhile = seenBy(reader);
        theirsMeanwhile = count(dbs.cloudRows(QStringLiteral("select count(*) from notas where %1").arg(theirs)));
    });
    const QString before = seenBy(reader);
    publish();

    ASSERT_TRUE(theirRun.has_value());
    EXPECT_TRUE(theirRun->finished);
    EXPECT_EQ(theirRun->exitCode, 0) << theirRun->out.toStdString() << theirRun->err.toStdString();
    EXPECT_EQ(theirsMeanwhile, 40 * 20);
    EXPECT_EQ(oursMeanwhile, before);
    EXPECT_EQ(dialogs.shown.value(1), success);
    expectTheNewGrades();
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from notas where %1").arg(theirs))), 40 * 20);
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from notas where cliente = 'OUTRA ESCOLA'"))), 0);
}

// The run without a window says what the window says, with its exit codes.
struct HeadlessCase {
    const char* name;
    int code; // the error the cloud answers one row with
    int exitCode;
};

void PrintTo(const HeadlessCase& c, std::ostream* out)
{
    *out << c.name;
}

class GradesAllOrNothingHeadless : public GradesAllOrNothing, public testing::WithParamInterface<HeadlessCase> {};

TEST_P(GradesAllOrNothingHeadless, ReportsWhatTheCloudHolds)
{
    const HeadlessCase& c = GetParam();
    const QStringList previous = previousPublication();
    window.reset();
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on notas for each row begin"
                                      " if new.codcli = '78' and new.disciplina = 'DISCIPLINA 3' then"
                                      " signal sqlstate '45000' set message_text = 'recusado', mysql_errno = %1;"
                                      " end if; end")
                           .arg(c.code));
    HeadlessProcess peraluz{QStringLiteral(PERALUZ_EXECUTABLE)};
    ASSERT_TRUE(peraluz.valid());
    ASSERT_TRUE(peraluz.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 5, 5}));
    const HeadlessProcess::Result result = peraluz.run({QStringLiteral("--ciclo")}, wholeRun);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out.toStdString() << result.err.toStdString();
    if (c.exitCode == 1) {
        EXPECT_TRUE(result.err.contains(QStringLiteral("Erro: recusado.") + nothingChanged))
            << result.err.toStdString();
        EXPECT_FALSE(result.out.contains(QStringLiteral("publicada"))) << result.out.toStdString();
        EXPECT_TRUE(sameRows(cloudGrades(dbs, school), previous));
    } else {
        EXPECT_TRUE(
            result.out.contains(QStringLiteral("  %1 nota(s) publicada(s)\n  só as alteradas foram à nuvem: %2 nota(s)"
                                               " de %3 aluno(s)\n  1 nota(s) recusada(s) pela nuvem\n")
                                    .arg(students * subjects - 1)
                                    .arg(students / 2 * subjects)
                                    .arg(students / 2)))
            << result.out.toStdString();
        EXPECT_EQ(schoolGrades(), students * subjects - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(HeadlessRuns, GradesAllOrNothingHeadless,
                         testing::Values(HeadlessCase{"aRowRefused", 1644, 6}, HeadlessCase{"aDeadlock", 1213, 1}),
                         support::CaseName());

} // namespace
