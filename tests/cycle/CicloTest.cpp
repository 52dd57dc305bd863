// The unattended cycle in the window, and the run without a window.

#include "HeadlessProcess.h"
#include "TestPrinting.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;
using support::HeadlessProcess;
using support::WindowFixture;

// Checks the hour's countdown and the jobs it sets off, first in the window and then in the
// program started as a process of its own. CicloTest fills the test databases with one school,
// student, device and grade. Its window tests call open(), then Timer1Timer() by hand, so that an
// hour costs 3600 calls and no waiting, and look for the effect in the label, the recorded pauses
// and dialogs, and progress(). HeadlessRun inherits the same rows, but writes settings with
// configure(), starts the program with run() and judges it by exit code, output and progress().
struct StepCase {
    const char* name;
    const char* from;
    const char* to;
};

class Countdown : public testing::TestWithParam<StepCase> {};

// The result is compared as text because the label holds text: 10:00:00 must become 09:59:59 and
// not 9:59:59, and 00:00:01 must give exactly the 00:00:00 at which the next tick runs the jobs.
TEST_P(Countdown, TakesOneSecondAndKeepsTwoDigitHours)
{
    EXPECT_EQ(TfrmCadAparelho::GerarTimer(QTime::fromString(QString::fromUtf8(GetParam().from), QStringLiteral("hh:mm:ss"))),
              QString::fromUtf8(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(Steps, Countdown,
    testing::Values(StepCase{"fromTheHour", "01:00:00", "00:59:59"}, StepCase{"toZero", "00:00:01", "00:00:00"},
                    StepCase{"acrossAMinute", "00:30:00", "00:29:59"}, StepCase{"twoDigitHours", "10:00:00", "09:59:59"},
                    StepCase{"lateHours", "23:59:59", "23:59:58"}),
    support::CaseName());

class CicloTest : public testing::Test, public WindowFixture {
protected:
    CicloTest()
    {
        // The class, the enrolment and the grade share the current year, which is the one a run
        // takes when it is given none. With another year there is nothing to publish.
        const int year = QDate::currentDate().year();
        // The single argument fills all three %1. The student's telpai equals the tel of the
        // cloud's device below, and this match is what brings 351111 into IMEIPai.
        dbs.local(QStringLiteral(
            "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
            "insert into cadparametos (DtDigBimestre1) values (NULL);"
            "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
            "insert into caddisciplina values (1, 'MATEMÁTICA', 1);"
            "insert into cadcliente (codcli, cliente, telpai) values (1, 'ANA', '98765-4321');"
            "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1);"
            "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values (1, 1, 1, %1, 7.5)")
                      .arg(year));
        dbs.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('351111', '98765-4321', 'PAI')"));
    }
    // Reads the window's members, so open() must come first. A control that the cycle locks in
    // addition belongs in this list, and the expected count of 6 in the tests changes with it.
    std::vector<QWidget*> locked()
    {
        return {window->SpinEdit1, window->Button1, window->Edit1, window->btnAplicarTelefones,
                window->btnEnviarMensagens, window->btnEnviarNotas};
    }
    // Gives a count instead of a yes or no, so that a control left out of the locking or the
    // freeing shows: the tests accept 6 or 0, nothing between.
    int enabledControls()
    {
        int enabled = 0;
        for (QWidget* control : locked())
            enabled += control->isEnabled() ? 1 : 0;
        return enabled;
    }
    // Names the device itself, so the announcement doesn't depend on the IMEI job having run. The
    // envioImediato column must exist by now: the window test calls this after open(), and
    // HeadlessRun adds the column in its constructor.
    void queueAnnouncement()
    {
        dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, CodCli, IMEI, envioImediato, Enviado)"
                                 " values ('Aviso', 1, '351111', 'S', 'N')"));
    }
    // What the cloud and the local slot hold: grades, announcements, IMEI.
    QString progress()
    {
        // Asks both databases anew at each call, so it can be used in the middle of a run. An
        // empty slot is NULL and reads as "-", which gives "0 notas, 0 comunicados, IMEIPai -"
        // before any job.
        return QStringLiteral("%1 notas, %2 comunicados, IMEIPai %3")
            .arg(dbs.cloudRows(QStringLiteral("select count(*) from notas")).value(0),
                 dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado")).value(0),
                 dbs.localRows(QStringLiteral("select ifnull(IMEIPai, '-') from cadcliente")).value(0));
    }
};

TEST_F(CicloTest, TickingTheBoxLocksTheControlsAndStartsTheCount)
{
    open();
    EXPECT_EQ(window->Label15->text(), QStringLiteral("01:00:00"));
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(enabledControls(), 6);

    window->CheckBox2->click();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(enabledControls(), 0);
    window->Timer1Timer();
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:59:59"));

    // Unticking half-way sets the hour back and frees the controls.
    window->Label15->setText(QStringLiteral("00:30:00"));
    window->CheckBox2->click();
    EXPECT_EQ(window->Label15->text(), QStringLiteral("01:00:00"));
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(enabledControls(), 6);

    // Ticking and unticking with no tick between must free the controls as well.
    window->CheckBox2->click();
    window->CheckBox2->click();
    EXPECT_EQ(enabledControls(), 6);
}

TEST_F(CicloTest, TheRunComesOnTheTickAfterZeroWithItsJobsInOrder)
{
    open();
    queueAnnouncement();
    window->CheckBox1->setChecked(true); // ignored by the cycle
    window->CheckBox2->click();
    // Keeps what the databases hold at each pause. The order of the jobs can be seen only this
    // way, since the state after the run is the same in any order.
    QStringList atEachPause;
    duringPause = [&] { atEachPause << progress(); };

    // From 01:00:00, 3600 ticks reach 00:00:00 exactly. Reaching zero starts nothing: the run
    // belongs to tick 3601.
    for (int tick = 1; tick <= 3600; ++tick)
        window->Timer1Timer();
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));

    window->Timer1Timer();
    // One pause follows each job, so the three snapshots differ by one job each: first the IMEI,
    // then the announcement, then the grade.
    EXPECT_EQ(pauses, (std::vector<int>{6000, 6000, 6000}));
    EXPECT_EQ(atEachPause, (QStringList{QStringLiteral("0 notas, 0 comunicados, IMEIPai 351111"),
                                        QStringLiteral("0 notas, 1 comunicados, IMEIPai 351111"),
                                        QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111")}));
    EXPECT_EQ(window->Label15->text(), QStringLiteral("01:00:00"));
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(terminations, 0);
    // The hour set back by the run is counted down again without another click on the box.
    window->Timer1Timer();
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:59:59"));
}

TEST_F(CicloTest, AFailingRunStaysDueAndTheNextTickTriesAgain)
{
    // Kept before it is spoilt, to bring the cloud back for the second try.
    const unsigned cloudPort = settings.cloud.port;
    settings.cloud.port = 1;
    open();
    window->CheckBox2->click();
    window->Label15->setText(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    // An assertion that ends the test, because the next line reads the first dialog.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|peraluz|Can't connect"))) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(pauses.empty());
    // Still at zero, so the run is due at the very next tick and not an hour later.
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:00:00"));

    // The window is already open, so the port is mended on its own connection.
    window->ConexaoRemota.settings().port = cloudPort;
    window->Timer1Timer();
    // Still the one dialog of the first try: the second added none.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(window->Label15->text(), QStringLiteral("01:00:00"));
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 0 comunicados, IMEIPai 351111"));
}

TEST_F(CicloTest, NoRunStartsInsideARunOrWhileItsErrorIsShown)
{
    settings.cloud.port = 1;
    open();
    window->Label15->setText(QStringLiteral("00:00:00"));
    // Ticks that come while the error is on screen.
    dialogs.whileShown = [this] {
        dialogs.whileShown = nullptr;
        window->Timer1Timer();
        window->Timer1Timer();
    };
    window->Timer1Timer();
    // The label still reads zero while the error is shown, so without a guard each nested tick
    // would start another failing run and add a dialog.
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(CicloTest, TicksAndButtonsDuringARunStartNothing)
{
    open();
    window->Label15->setText(QStringLiteral("00:00:00"));
    int nestedTicks = 0;
    // Queued now, but run only when the cycle lets events through, which puts the tick and the
    // click inside the run.
    QTimer::singleShot(0, window.get(), [&] {
        window->Timer1Timer();
        ++nestedTicks;
        window->btnEnviarNotas->click();
    });
    window->Timer1Timer();
    // Proves that the queued call came before the run returned. The tick is dropped in silence,
    // while the button, pressed by a person, gets the warning.
    EXPECT_EQ(nestedTicks, 1);
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("warn|Atenção|Aguarde: outra tarefa ainda está em andamento.")});
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 0 comunicados, IMEIPai 351111"));
}

TEST_F(CicloTest, ADueRunWaitsForAJobStartedByHand)
{
    open();
    window->Label15->setText(QStringLiteral("00:00:00"));
    // Fires while the job started by the button below lets events through.
    QTimer::singleShot(0, window.get(), [&] { window->Timer1Timer(); });
    dialogs.answer(true);
    window->btnAplicarTelefones->click();
    EXPECT_TRUE(pauses.empty());
    // The due run is put off, not lost: the label stays at zero and the next tick starts it.
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:00:00"));
    window->Timer1Timer();
    EXPECT_EQ(pauses.size(), 3u);
}

// A question waits for its answer with events let through: the run that
// falls due meanwhile waits for the answer too.
TEST_F(CicloTest, ADueRunWaitsWhileAQuestionIsOpen)
{
    open();
    window->Memo1->setPlainText(QStringLiteral("Reunião de pais"));
    window->CheckBox2->click();
    window->Label15->setText(QStringLiteral("00:00:00"));
    dialogs.whileShown = [this] {
        dialogs.whileShown = nullptr;
        window->Timer1Timer();
    };
    dialogs.answer(true);
    window->Button4->click();
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(window->Label15->text(), QStringLiteral("00:00:00"));
    // The emptied text shows that the answer was still acted on after the tick in between.
    EXPECT_EQ(window->Memo1->toPlainText(), QString());

    window->Timer1Timer();
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(window->Label15->text(), QStringLiteral("01:00:00"));
}

// The run without a window, as a scheduler starts it.
class HeadlessRun : public CicloTest {
protected:
    HeadlessRun()
    {
        // No window is opened in these tests, so the columns are added here, before
        // queueAnnouncement() names one of them.
        dbs.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                                 "alter table cadcomunicado add envioImediato char(1) default 'N'"));
    }

    // peraluz.ini for the test databases; what the test spoils is changed first.
    void configure(const std::function<void(db::ConnectionSettings& local, db::ConnectionSettings& cloud)>& spoil = {})
    {
        db::ConnectionSettings local = dbs.localSettings();
        db::ConnectionSettings cloud = dbs.cloudSettings();
        if (spoil)
            spoil(local, cloud);
        ASSERT_TRUE(peraluz.configure(local, cloud, {5, 30, 30}));
        // Set last: when writing the settings fails, the assertion leaves this method and the flag
        // stays false.
        configured = true;
    }
    int run(const QStringList& arguments)
    {
        // A test that spoils the settings has called configure() already. Doing it again would put
        // the good ones back.
        if (!configured)
            configure();
        const HeadlessProcess::Result result = peraluz.run(arguments, 120'000ms);
        EXPECT_TRUE(result.finished);
        out = result.out;
        err = result.err;
        // After a crash the exit code means nothing, so -1 stands in, which no test expects.
        return result.exitStatus == QProcess::NormalExit ? result.exitCode : -1;
    }

    HeadlessProcess peraluz{QStringLiteral(PERALUZ_EXECUTABLE)};
    bool configured = false;
    QString out;
    QString err;
};

TEST_F(HeadlessRun, PublishesEverythingAndSaysSo)
{
    queueAnnouncement();
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(err, QString());
    EXPECT_EQ(out, QStringLiteral("Peraluz: rodada automática do período letivo %1\n"
                                  "Gravando os IMEIs dos aparelhos nos alunos...\n"
                                  "  1 aparelho(s) verificado(s)\n"
                                  "Enviando os comunicados pendentes...\n"
                                  "  1 comunicado(s) enviado(s)\n"
                                  "Publicando as notas...\n"
                                  "  1 nota(s) publicada(s)\n"
                                  "Concluído.\n")
                       .arg(QDate::currentDate().year()));
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111"));
}

TEST_F(HeadlessRun, TheYearComesFromTheCommandLine)
{
    EXPECT_EQ(run({QStringLiteral("--ciclo"), QStringLiteral("--ano"), QStringLiteral("2019")}), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Peraluz: rodada automática do período letivo 2019\n")));
    // Not even the IMEI is written, since the only student is enrolled in the current year.
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));
}

TEST_F(HeadlessRun, AFailureIsAnErrorWithTheJobsBeforeItDone)
{
    queueAnnouncement();
    // Only the grades, the last job, fail without this table. The two jobs before it must keep
    // their results.
    dbs.local(QStringLiteral("drop table cadparametos"));
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Erro: Table '"))) << err.toStdString();
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 1 comunicados, IMEIPai 351111"));
}

TEST_F(HeadlessRun, AnUnreachableCloudIsAnError)
{
    configure([](db::ConnectionSettings&, db::ConnectionSettings& cloud) { cloud.port = 1; });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Erro: Can't connect"))) << err.toStdString();
    // The error output may end up in a log, so the password must not be in it.
    EXPECT_FALSE(err.contains(dbs.cloudSettings().password));
    // The first job already needs the cloud, so the local slot stays empty too.
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));
}

TEST_F(HeadlessRun, AnUnreachableLocalDatabaseIsAnError)
{
    configure([](db::ConnectionSettings& local, db::ConnectionSettings&) { local.password = QStringLiteral("errada"); });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 2);
    EXPECT_EQ(err, QStringLiteral("Atenção: Não foi possível conectar ao banco de dados.\n"));
}

TEST_F(HeadlessRun, BadArgumentsGetTheHelp)
{
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Uso: peraluz --ciclo [--ano AAAA]")));
    // Help that was asked for goes to the standard output with code 0. After a bad argument it
    // goes to the error output with code 2.
    EXPECT_EQ(run({QStringLiteral("--ciclo"), QStringLiteral("--ano"), QStringLiteral("dois mil")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("Uso: peraluz"))) << err.toStdString();
    // An unknown option is refused, not ignored.
    EXPECT_EQ(run({QStringLiteral("--apagar-tudo")}), 2);
}

} // namespace
