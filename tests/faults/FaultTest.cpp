// The window and the run without a window when a line to a server breaks,
// stalls or closes, and when the window is closed under a running job: the
// operator is told, nothing waits for ever, nothing is lost, and the next run
// after the fault leaves exactly what a run without it leaves.
//
// The servers never really stop: each connection goes through a relay of our
// own, which resets the open sessions and turns newcomers away as a stopped
// server would, and lets them through again as a restarted one would.

#include "TestPrinting.h"
#include "WindowFixture.h"
#include "proxy/TcpProxy.h"

#include "app/Gauge.h"
#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::TcpProxy;
using support::TestDatabases;
using support::WindowFixture;

// A failing case is named in the report rather than dumped byte by byte.
template <typename Case>
auto operator<<(std::ostream& out, const Case& row) -> decltype(row.name, out)
{
    return out << row.name;
}

// Every failure below must reach the operator well within this; the
// connections involved give up after one or two seconds.
constexpr auto bound = 20s;

std::string serverHost()
{
    return support::testServer().server.toStdString();
}

unsigned short serverPort()
{
    return static_cast<unsigned short>(support::testServer().port);
}

// The server behind the relay stops: open sessions are reset once `bytes`
// more have gone up to it, and nobody new gets in.
void stop(TcpProxy& line, std::size_t bytes = 0)
{
    line.refuseNew(true);
    line.cutAfter(bytes);
}

void restart(TcpProxy& line)
{
    line.cutAfter(std::nullopt);
    line.refuseNew(false);
}

void quickToGiveUp(db::ConnectionSettings& settings, unsigned seconds)
{
    settings.connectTimeout = seconds;
    settings.readTimeout = seconds;
    settings.writeTimeout = seconds;
}

const QString schoolCnpj = QStringLiteral("01234567000195");

// A school of `students` students in three classes, each with a grade in
// every one of `subjects` subjects, a phone for the mother and an IMEI for the
// father; in the cloud, another school's grades and this school's from an
// earlier run.
void loadSchool(TestDatabases& dbs, int students, int subjects)
{
    dbs.local(QStringLiteral(
        "insert into cadempresa (fantasia, cnpj) values ('COLÉGIO SÃO JOSÉ', '01.234.567/0001-95');"
        "insert into cadparametos (DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4,"
        " DtDigResultadoFinal, DtLimDigPremio) values ('%1-04-12', '%1-06-20', NULL, '%1-11-20', '%1-12-15', NULL);"
        "insert into cadturmas values (1, '1º ANO A', 'manhã', %1), (2, '2º ANO B', 'tarde', %1), (3, '3º ANO C', 'manhã', %1);"
        "insert into caddisciplina select seq, concat('DISCIPLINA ', seq), seq from seq_1_to_%3;"
        "insert into cadcliente (codcli, cliente, telmae, IMEIPai)"
        " select seq, concat('ALUNO D''ÁVILA ', seq), concat('9', lpad(seq, 4, '0'), '-', lpad(seq, 4, '0')),"
        " concat('35', lpad(seq, 6, '0')) from seq_1_to_%2;"
        "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) select seq, %1, 1 + seq mod 3, seq"
        " from seq_1_to_%2;"
        "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, m2, m3, m4, media, recuperacao, premio, situacao)"
        " select a.seq, d.seq, 1 + a.seq mod 3, %1, ((a.seq * 7 + d.seq * 3) mod 101) / 10,"
        " if(d.seq mod 4 = 0, NULL, ((a.seq + d.seq) mod 41) / 4), NULL, 9.5, ((a.seq * 3 + d.seq) mod 101) / 10,"
        " if(a.seq mod 5 = 0, 6, NULL), if(a.seq mod 7 = 0, 'MENÇÃO', NULL),"
        " elt(1 + (a.seq + d.seq) mod 3, 'APROVADO', 'RECUPERAÇÃO', NULL) from seq_1_to_%2 a, seq_1_to_%3 d")
                  .arg(QDate::currentDate().year())
                  .arg(students)
                  .arg(subjects));
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'),"
                             " ('%1', 'ANTIGA 1'), ('%1', 'ANTIGA 2')")
                  .arg(schoolCnpj));
}

// Announcements waiting to go up, each with a text of its own.
void queueAnnouncements(TestDatabases& dbs, int count)
{
    dbs.local(QStringLiteral(
        "alter table cadcomunicado add dtParaEnvio date;"
        "alter table cadcomunicado add envioImediato char(1) default 'N';"
        "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, envioImediato, Enviado)"
        " select concat('Aviso ', seq, ': reunião de pais na sexta-feira às 19h'), curdate(), '14:05:09', 'S', seq,"
        " concat('35', lpad(seq, 6, '0')), '%2', 'S', 'N' from seq_1_to_%1")
                  .arg(count)
                  .arg(schoolCnpj));
}

// Devices of the students' mothers, as the guardians' app registers them.
void registerDevices(TestDatabases& dbs, int count)
{
    dbs.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel)"
                             " select concat('36', lpad(seq, 6, '0')), concat('(91) 9', lpad(seq, 4, '0'), '-', lpad(seq, 4, '0')),"
                             " concat('MAE ', seq) from seq_1_to_%1")
                  .arg(count));
}

// The cloud grades, in the order stored, without their key.
QStringList cloudGrades(TestDatabases& dbs, const QString& where = QStringLiteral("1 = 1"))
{
    return dbs.cloudRows(QStringLiteral(
        "select fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina, m1, m2, m3, m4, media,"
        " recuperacao, premio, situacao, turma, turno, codperiodo, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3,"
        " DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio, ordemboletim from notas where %1 order by id")
                             .arg(where));
}

// The same rows whatever their order: the extraction orders by class and
// student only, so two runs may send one student's subjects in another order.
QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

int count(const QStringList& oneValue)
{
    return oneValue.value(0).toInt();
}

// Equal lists, or where they part.
testing::AssertionResult sameRows(const QStringList& actual, const QStringList& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    qsizetype row = 0;
    while (row < actual.size() && row < expected.size() && actual[row] == expected[row])
        ++row;
    return testing::AssertionFailure() << actual.size() << " rows where " << expected.size()
                                       << " were expected; the first difference, at row " << row << ": \""
                                       << actual.value(row).toStdString() << "\" where \""
                                       << expected.value(row).toStdString() << "\" was expected";
}

// Whether `stored` is what a run that stopped between two statements leaves
// of `complete` (the rows of a whole run, in the order it sent them): every
// row of the students before some student, and some of that student's.
testing::AssertionResult isAPrefixOf(const QStringList& stored, const QStringList& complete)
{
    const auto student = [](const QString& row) {
        const QStringList values = row.split(QLatin1Char('|'));
        return values.value(16) + QLatin1Char('|') + values.value(5); // turma, codcli
    };
    QHash<QString, qsizetype> position;
    for (const QString& row : complete)
        position.insert(student(row), position.value(student(row), position.size()));
    QStringList left = complete;
    qsizetype last = -1;
    for (const QString& row : stored) {
        if (!left.removeOne(row))
            return testing::AssertionFailure() << "a row no run sends: " << row.toStdString();
        last = std::max(last, position.value(student(row)));
    }
    for (const QString& row : left) {
        if (position.value(student(row)) < last)
            return testing::AssertionFailure() << "a row missing before the last student stored: " << row.toStdString();
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult anError(const QStringList& shown, qsizetype at)
{
    if (shown.size() > at && shown[at].startsWith(QStringLiteral("error|peraluz|")))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "no error box at position " << at << " of:";
    for (const QString& entry : shown)
        failure << "\n  " << entry.toStdString();
    return failure;
}

// A window whose cloud connection, and on request its local one, goes
// through a relay.
class FaultTest : public testing::Test, public WindowFixture {
protected:
    FaultTest()
    {
        settings.cloud.port = cloudLine.port();
        quickToGiveUp(settings.cloud, 5);
        quickToGiveUp(settings.local, 5);
    }
    ~FaultTest() override { window.reset(); }

    // What one run without any fault leaves in the cloud, from databases
    // loaded the same way.
    QStringList gradesOfARunWithoutFaults(int students, int subjects, const QString& where = QStringLiteral("1 = 1"))
    {
        WindowFixture reference;
        loadSchool(reference.dbs, students, subjects);
        reference.open();
        reference.dialogs.answer(true);
        reference.window->btnEnviarNotas->click();
        EXPECT_EQ(reference.dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
        return cloudGrades(reference.dbs, where);
    }

    void publish()
    {
        dialogs.answer(true);
        window->btnEnviarNotas->click();
    }
    void search(const QString& text)
    {
        window->Edit1->setText(text);
        window->Button1->click();
    }
    QStringList listed()
    {
        QStringList codes;
        for (int row = 0; row < window->DataSource1->rowCount(); ++row)
            codes << window->DataSource1->index(row, 0).data().toString();
        return codes;
    }
    // The student list, rebuilt for a name as the operator types it.
    int select(const QString& name)
    {
        window->Edit2->setText(name);
        return window->qryAlunos.active() ? static_cast<int>(window->qryAlunos.recordCount()) : -1;
    }
    int schoolGrades()
    {
        return count(dbs.cloudRows(QStringLiteral("select count(*) from notas where cnpj = '%1'").arg(schoolCnpj)));
    }
    int sent()
    {
        return count(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where Enviado = 'S'")));
    }
    // Local rows marked as sent whose cloud row is missing.
    int sentButNotInTheCloud()
    {
        return count(dbs.localRows(QStringLiteral(
            "select count(*) from cadcomunicado l where l.Enviado = 'S' and not exists (select 1 from `%1`.cadcomunicado c"
            " where c.Comunicado = l.Comunicado and c.IMEI = l.IMEI and c.CodCli = l.CodCli)")
                                       .arg(dbs.cloudName())));
    }
    // Local rows, sent or not, without any cloud row.
    int neverInTheCloud()
    {
        return count(dbs.localRows(QStringLiteral(
            "select count(*) from cadcomunicado l where not exists (select 1 from `%1`.cadcomunicado c"
            " where c.Comunicado = l.Comunicado and c.IMEI = l.IMEI and c.CodCli = l.CodCli)")
                                       .arg(dbs.cloudName())));
    }
    long long secondsSince(Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    }

    TcpProxy cloudLine{serverHost(), serverPort()};
    TcpProxy localLine{serverHost(), serverPort()};
};

// --- The cloud stops in the middle of a job -------------------------------

// Where the cloud stops, in bytes sent to it after the session opened, and
// how many of the school's rows it holds then. A grade statement of 1000
// rows of this school is about 240 KB, one of a single row about 600 bytes.
struct GradeCut {
    const char* name;
    std::size_t bytes;
    // Whether the cloud stays away; if not, the line drops every session
    // after that many bytes and lets the next one in, and the statement cut
    // goes again row by row on a new session until that one drops too.
    bool refuseNew;
    int schoolRowsLeft; // at least, when the line comes back
};

class FaultGradesCut : public FaultTest, public testing::WithParamInterface<GradeCut> {};

TEST_P(FaultGradesCut, IsAnErrorAndTheNextRunLeavesWhatARunWithoutTheCutLeaves)
{
    const GradeCut& c = GetParam();
    const int students = 150, subjects = 20; // 3000 rows: three statements
    const QStringList expected = gradesOfARunWithoutFaults(students, subjects);
    ASSERT_EQ(expected.size(), 1 + students * subjects);
    loadSchool(dbs, students, subjects);
    open();
    window->ConexaoRemota.connect();
    if (c.refuseNew)
        stop(cloudLine, c.bytes);
    else
        cloudLine.cutAfter(c.bytes);

    const auto started = Clock::now();
    publish();
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, 1));
    // A lost line is not the cloud refusing rows.
    EXPECT_EQ(window->Memo2->toPlainText(), QString());
    if (c.refuseNew) {
        EXPECT_EQ(schoolGrades(), c.schoolRowsLeft);
    } else {
        EXPECT_GE(schoolGrades(), c.schoolRowsLeft);
        EXPECT_LT(schoolGrades(), students * subjects);
    }
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from notas where cliente = 'OUTRA ESCOLA'"))), 1);

    // The window still works while the cloud is away.
    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(select(QStringLiteral("ÁVILA 7")),
              count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where cliente like '%ÁVILA 7%'"))));
    EXPECT_EQ(dialogs.shown.size(), 2);

    restart(cloudLine);
    publish();
    EXPECT_EQ(dialogs.shown.size(), 4);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
    EXPECT_EQ(window->Memo2->toPlainText(), QString());
    EXPECT_TRUE(sameRows(sorted(cloudGrades(dbs)), sorted(expected)));
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultGradesCut,
    testing::Values(GradeCut{"inTheDelete", 20, true, 2},
                    GradeCut{"inTheFirstInsert", 2'000, true, 0},
                    GradeCut{"inTheSecondInsert", 300'000, true, 1000},
                    GradeCut{"inTheSecondInsertOnALineThatComesBack", 300'000, false, 1000}),
    support::CaseName());

// Where the cloud stops during an upload of 2600 announcements, in batches
// of 500 (about 70 KB each; a row on its own takes about 300 bytes).
struct AnnouncementCut {
    const char* name;
    std::size_t bytes;
    bool refuseNew;
    // -1: the line comes back as for the grades, and the rows of the batch
    // cut go row by row on a new session until that one drops too.
    int sentBeforeTheCut;
};

class FaultAnnouncementsCut : public FaultTest, public testing::WithParamInterface<AnnouncementCut> {};

TEST_P(FaultAnnouncementsCut, LosesNoneAndMarksNoneThatIsNotInTheCloud)
{
    const AnnouncementCut& c = GetParam();
    const int queued = 2600;
    loadSchool(dbs, 3, 1);
    queueAnnouncements(dbs, queued);
    open();
    window->ConexaoRemota.connect();
    if (c.refuseNew)
        stop(cloudLine, c.bytes);
    else
        cloudLine.cutAfter(c.bytes);

    const auto started = Clock::now();
    window->guarded([this] {
        const TfrmCadAparelho::Job job(*window);
        window->EnviarMensagens();
    });
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, 0));
    // The box tells what happened to the line, not what it did to a query.
    EXPECT_FALSE(dialogs.shown[0].contains(QStringLiteral("closed dataset"))) << dialogs.shown[0].toStdString();
    EXPECT_EQ(sentButNotInTheCloud(), 0);
    EXPECT_LT(sent(), queued);
    if (c.sentBeforeTheCut >= 0) {
        EXPECT_EQ(sent(), c.sentBeforeTheCut);
    }

    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(select(QStringLiteral("ALUNO")), 3);
    EXPECT_EQ(dialogs.shown.size(), 1);

    restart(cloudLine);
    window->guarded([this] {
        const TfrmCadAparelho::Job job(*window);
        window->EnviarMensagens();
    });
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sent(), queued);
    EXPECT_EQ(neverInTheCloud(), 0);
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(distinct Comunicado, IMEI, CodCli) from cadcomunicado"))),
              queued);
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultAnnouncementsCut,
    testing::Values(AnnouncementCut{"inTheFirstBatch", 2'000, true, 0},
                    AnnouncementCut{"inTheThirdBatch", 180'000, true, 1000},
                    AnnouncementCut{"inTheSecondBatchOnALineThatComesBack", 100'000, false, -1}),
    support::CaseName());

// The device search when the cloud stops: before the program ever reached
// it, between two searches, and in the middle of the search's statement.
struct SearchCut {
    const char* name;
    bool searchedBefore;
    std::size_t bytes;
};

class FaultSearchCut : public FaultTest, public testing::WithParamInterface<SearchCut> {};

TEST_P(FaultSearchCut, IsAnErrorWithAnEmptyListAndTheSearchWorksOnceTheCloudIsBack)
{
    const SearchCut& c = GetParam();
    loadSchool(dbs, 3, 1);
    registerDevices(dbs, 12);
    const QStringList expected = dbs.cloudRows(
        QStringLiteral("select codaparelho from cadaparelho where responsavel like '%MAE 1%' order by responsavel"));
    ASSERT_EQ(expected.size(), 4);
    open();
    if (c.searchedBefore) {
        search(QString());
        ASSERT_EQ(listed().size(), 12);
    }
    stop(cloudLine, c.bytes);

    const auto started = Clock::now();
    search(QStringLiteral("MAE 1"));
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_FALSE(window->qryLista.active());
    EXPECT_EQ(window->DataSource1->rowCount(), 0);

    EXPECT_EQ(select(QStringLiteral("ALUNO")), 3);
    EXPECT_EQ(dialogs.shown.size(), 1);

    restart(cloudLine);
    search(QStringLiteral("MAE 1"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(listed(), expected);
}

INSTANTIATE_TEST_SUITE_P(FaultMoments, FaultSearchCut,
    testing::Values(SearchCut{"beforeTheFirstSearch", false, 0}, SearchCut{"betweenTwoSearches", true, 0},
                    SearchCut{"inTheMiddleOfTheStatement", true, 40}),
    support::CaseName());

// --- The cloud stops answering ---------------------------------------------

enum class CloudCall { Search, Upload, Grades };

struct Stall {
    const char* name;
    CloudCall call;
    bool sessionOpen; // the window had reached the cloud before it stalled
};

class FaultCloudStalls : public FaultTest, public testing::WithParamInterface<Stall> {
protected:
    FaultCloudStalls()
    {
        quickToGiveUp(settings.cloud, 1);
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
            window->guarded([this] {
                const TfrmCadAparelho::Job job(*window);
                window->EnviarMensagens();
            });
            break;
        case CloudCall::Grades:
            publish();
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

    cloudLine.pause(false);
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
        return QStringLiteral("%1 IMEIs, %2 comunicados, %3 notas")
            .arg(count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where IMEIMae is not null"))))
            .arg(sent())
            .arg(schoolGrades());
    }
};

TEST_F(FaultCycle, AStalledCloudIsAnErrorAndTheRunStaysDueUntilItAnswers)
{
    open();
    window->CheckBox2->click();
    window->Label15->setText(QStringLiteral("00:00:00"));
    cloudLine.pause(true);

    const auto started = Clock::now();
    window->Timer1Timer();
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(progress(), QStringLiteral("0 IMEIs, 0 comunicados, 2 notas"));

    cloudLine.pause(false);
    window->Timer1Timer();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(pauses, (std::vector<int>{6000, 6000, 6000}));
    EXPECT_EQ(window->Label15->text(), QStringLiteral("01:00:00"));
    EXPECT_EQ(progress(), QStringLiteral("3 IMEIs, 1 comunicados, 6 notas"));
}

TEST_F(FaultCycle, TheRunWithoutAWindowEndsWithAnErrorWhenTheCloudStalls)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const db::ConnectionSettings local = dbs.localSettings();
    const db::ConnectionSettings cloud = dbs.cloudSettings();
    QFile ini(QDir(folder.path()).filePath(QStringLiteral("peraluz.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[local]\nserver=%1\nport=%2\ndatabase=%3\nuser=%4\npassword=%5\npassword2=\n"
                             "configFolder=%6\n[cloud]\nserver=%7\nport=%8\ndatabase=%9\nuser=%10\npassword=%11\n"
                             "[timeouts]\nconnect=1\nread=1\nwrite=1\n")
                  .arg(local.server, QString::number(local.port), local.database, local.user, local.password,
                       folder.path(), cloud.server, QString::number(cloudLine.port()), cloud.database)
                  .arg(cloud.user, cloud.password)
                  .toUtf8());
    ini.close();
    cloudLine.pause(true);

    QProcess peraluz;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PERALUZ_CONFIG"), ini.fileName());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    peraluz.setProcessEnvironment(environment);
    const auto started = Clock::now();
    peraluz.start(QStringLiteral(PERALUZ_EXECUTABLE), {QStringLiteral("--ciclo")});
    ASSERT_TRUE(peraluz.waitForFinished(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()))
        << "still running after " << secondsSince(started) << " s";
    EXPECT_LT(Clock::now() - started, bound);
    const QString err = QString::fromUtf8(peraluz.readAllStandardError());
    EXPECT_EQ(peraluz.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peraluz.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("Erro: "))) << err.toStdString();
    EXPECT_FALSE(err.contains(cloud.password));
    EXPECT_EQ(progress(), QStringLiteral("0 IMEIs, 0 comunicados, 2 notas"));
}

// --- The local server stops while the window is open ----------------------

enum class LocalAction { Selection, Grades, Queueing };

struct LocalStop {
    const char* name;
    LocalAction action;
};

class FaultLocalStop : public FaultTest, public testing::WithParamInterface<LocalStop> {
protected:
    FaultLocalStop()
    {
        settings.local.port = localLine.port();
        loadSchool(dbs, 3, 2);
    }
    // Does the action; true when it did what it should.
    bool act(LocalAction action, const QString& name)
    {
        switch (action) {
        case LocalAction::Selection:
            return select(name) == 1;
        case LocalAction::Grades:
            publish();
            return dialogs.shown.last() == QStringLiteral("inform|Atenção|Processo concluído com sucesso");
        case LocalAction::Queueing: {
            const qsizetype before = dialogs.shown.size();
            window->Memo1->setPlainText(QStringLiteral("Aviso para ") + name);
            dialogs.answer(true);
            window->btnEnviarMensagens->click();
            return dialogs.shown.size() == before + 1;
        }
        }
        return false;
    }
};

TEST_P(FaultLocalStop, FailsWhileItIsDownAndWorksOnceItIsBackWithoutANewWindow)
{
    const LocalAction action = GetParam().action;
    open();
    ASSERT_EQ(dialogs.shown, QStringList());
    ASSERT_EQ(select(QStringLiteral("ÁVILA 2")), 1);
    stop(localLine);

    const auto started = Clock::now();
    EXPECT_FALSE(act(action, QStringLiteral("ÁVILA 3")));
    EXPECT_LT(Clock::now() - started, bound);
    EXPECT_TRUE(anError(dialogs.shown, dialogs.shown.size() - 1));
    EXPECT_EQ(schoolGrades(), 2);
    EXPECT_EQ(count(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado"))), 0);
    EXPECT_FALSE(window->jobRunning());

    restart(localLine);
    const qsizetype boxes = dialogs.shown.size();
    // The list the fault emptied is built again first, as the operator
    // would before queueing.
    EXPECT_EQ(select(QStringLiteral("ÁVILA")), 3);
    EXPECT_TRUE(act(action, QStringLiteral("ÁVILA 3"))) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.shown.mid(boxes).filter(QStringLiteral("error|")), QStringList());
    switch (action) {
    case LocalAction::Selection:
        ASSERT_TRUE(window->qryAlunos.active());
        EXPECT_EQ(window->qryAlunos.fieldByName(QStringLiteral("codcli")).asString(), QStringLiteral("3"));
        break;
    case LocalAction::Grades:
        EXPECT_EQ(schoolGrades(), 6);
        break;
    case LocalAction::Queueing:
        EXPECT_EQ(dbs.localRows(QStringLiteral("select CodCli, IMEI, Enviado from cadcomunicado order by CodCli")),
                  (QStringList{QStringLiteral("1|35000001|S"), QStringLiteral("2|35000002|S"), QStringLiteral("3|35000003|S")}));
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 3);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultActions, FaultLocalStop,
    testing::Values(LocalStop{"studentSelection", LocalAction::Selection},
                    LocalStop{"gradePublication", LocalAction::Grades},
                    LocalStop{"announcementQueueing", LocalAction::Queueing}),
    support::CaseName());

// --- The window closes while a job runs ------------------------------------

enum class Job { Grades, Announcements, Devices };

struct CloseDuring {
    const char* name;
    Job job;
    int progress; // the window closes once the job's gauge has reached this
};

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
    const QString school = QStringLiteral("cnpj = '%1'").arg(schoolCnpj);
    QStringList expectedGrades;
    if (c.job == Job::Grades)
        expectedGrades = gradesOfARunWithoutFaults(students, subjects, school);
    loadSchool(dbs, students, subjects);
    queueAnnouncements(dbs, 2600);
    registerDevices(dbs, students);
    open();
    TGauge* gauge = c.job == Job::Announcements ? window->Gauge2 : window->Gauge1;
    closeWhen([gauge, &c] { return gauge->progress() >= c.progress; });

    switch (c.job) {
    case Job::Grades:
        publish();
        break;
    case Job::Announcements:
        window->guarded([this] {
            const TfrmCadAparelho::Job job(*window);
            window->EnviarMensagens();
        });
        break;
    case Job::Devices:
        dialogs.answer(true);
        window->btnAplicarTelefones->click();
        break;
    }
    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("error|")), QStringList());
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("inform|")), QStringList());
    EXPECT_FALSE(window->ConexaoLocal.connected());
    EXPECT_FALSE(window->ConexaoRemota.connected());

    switch (c.job) {
    case Job::Grades: {
        // The earlier run's rows are gone, the other school's are there, and
        // the new run's are there up to the last statement it sent.
        const QStringList grades = cloudGrades(dbs, school);
        EXPECT_EQ(grades.size(), c.progress);
        EXPECT_TRUE(isAPrefixOf(grades, expectedGrades));
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from notas where cliente = 'OUTRA ESCOLA'"))), 1);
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
