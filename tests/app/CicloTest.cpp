// The unattended cycle in the window (the run without a window: HeadlessRunTest).

#include "CicloDaJanela.h"
#include "Eventually.h"
#include "HeadlessProcess.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using cyclefixture::CicloTest;

// from is parsed into a QTime, while to is compared as text with what GerarTimer returns, so its
// leading zeros count.
struct StepCase {
    const char* name;
    const char* from;
    const char* to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in StepCase's namespace.
// Without it a failing case is printed as the raw bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

// Needs neither window nor databases: GerarTimer is called on the class itself.
class Countdown : public testing::TestWithParam<StepCase> {};

TEST_P(Countdown, TakesOneSecondAndKeepsTwoDigitHours)
{
    EXPECT_EQ(TfrmCadAparelho::GerarTimer(
                  QTime::fromString(QString::fromUtf8(GetParam().from), QStringLiteral("hh:mm:ss"))),
              QString::fromUtf8(GetParam().to));
}

// The cases cover each kind of borrow: 00:30:00 takes from the minutes, 01:00:00 from the hours,
// and 10:00:00 must give 09:59:59 with its leading zero, not 9:59:59.
INSTANTIATE_TEST_SUITE_P(Steps, Countdown,
                         testing::Values(StepCase{"fromTheHour", "01:00:00", "00:59:59"},
                                         StepCase{"toZero", "00:00:01", "00:00:00"},
                                         StepCase{"acrossAMinute", "00:30:00", "00:29:59"},
                                         StepCase{"twoDigitHours", "10:00:00", "09:59:59"},
                                         StepCase{"lateHours", "23:59:59", "23:59:58"}),
                         support::CaseName());

TEST_F(CicloTest, TickingTheBoxLocksTheControlsAndStartsTheCount)
{
    open();
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_FALSE(janela().temporizadorAtivo());
    EXPECT_EQ(enabledControls(), 6);

    janela().ligarTemporizador(true);
    EXPECT_TRUE(janela().temporizadorAtivo());
    EXPECT_EQ(enabledControls(), 0);
    // Calling the handler directly counts one second down without waiting for the clock.
    window->Timer1Timer();
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:59:59"));

    // Unticking half-way sets the hour back and frees the controls.
    janela().acertarContagem(QStringLiteral("00:30:00"));
    janela().ligarTemporizador(false);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_FALSE(janela().temporizadorAtivo());
    EXPECT_EQ(enabledControls(), 6);

    // On and off with no tick in between: the controls must come back even when nothing was
    // counted.
    janela().ligarTemporizador(true);
    janela().ligarTemporizador(false);
    EXPECT_EQ(enabledControls(), 6);
}

// The box starts the window's own timer, and its ticks reach the countdown
// with nobody calling the handler.
TEST_F(CicloTest, TheTimersTicksMoveTheCountdown)
{
    open();
    janela().ligarTemporizador(true);
    ASSERT_TRUE(support::eventually([this] { return janela().contagem() != QStringLiteral("01:00:00"); },
                                    std::chrono::milliseconds(5000)))
        << "the countdown stayed at " << janela().contagem().toStdString();
    // A second tick may land between the poll that saw the change and this reading, so 00:59:58 is
    // accepted as well.
    EXPECT_TRUE(janela().contagem() == QStringLiteral("00:59:59") || janela().contagem() == QStringLiteral("00:59:58"))
        << janela().contagem().toStdString();
    janela().ligarTemporizador(false);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
}

TEST_F(CicloTest, TheRunComesOnTheTickAfterZeroWithItsJobsInOrder)
{
    open();
    queueAnnouncement();
    janela().encerrarAoTerminar(true); // ignored by the cycle
    janela().ligarTemporizador(true);
    QStringList atEachPause;
    // Takes a snapshot of the rows at each pause, which shows how far the run had got by then. A
    // look at the final state could not tell the order of the jobs.
    duringPause = [&] { atEachPause << progress(); };

    // 01:00:00 is 3600 seconds, so tick 3600 brings the count to 00:00:00 and still starts
    // nothing; tick 3601 below starts the run.
    for (int tick = 1; tick <= 3600; ++tick)
        window->Timer1Timer();
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));

    window->Timer1Timer();
    EXPECT_EQ(pauses, (std::vector<int>{6000, 6000, 6000}));
    // A pause follows each job, the last one included. The device reaches the student's slot
    // first, then the announcement goes out, then the grade: one number or slot changes from each
    // snapshot to the next.
    EXPECT_EQ(atEachPause, (QStringList{QStringLiteral("0 notas, 0 comunicados, IMEIPai 351111"),
                                        QStringLiteral("0 notas, 1 comunicados, IMEIPai 351111"),
                                        QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111")}));
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(terminations, 0);
    // The tick that ran the jobs left a full hour on the clock, so this one takes its first
    // second.
    window->Timer1Timer();
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:59:59"));
}

TEST_F(CicloTest, AFailingRunStaysDueAndTheNextTickTriesAgain)
{
    const unsigned cloudPort = settings.cloud.port;
    // Makes the connection fail. It is set before open() here, and later put right on the open
    // window's own connection, which lets the same window recover.
    settings.cloud.port = 1;
    open();
    janela().ligarTemporizador(true);
    janela().acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|peraluz|Can't connect")))
        << dialogs.shown[0].toStdString();
    // No pause means the run stopped in its first job. The count stays at zero, and that is what
    // makes the next tick try again.
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));

    window->conexaoRemota().settings().port = cloudPort;
    window->Timer1Timer();
    // Still the one dialog from the first attempt: the retry added none.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 0 comunicados, IMEIPai 351111"));
}

TEST_F(CicloTest, NoRunStartsInsideARunOrWhileItsErrorIsShown)
{
    settings.cloud.port = 1;
    open();
    // The count is set by hand and the box is never ticked, so the ticks in this test are the ones
    // it calls itself.
    janela().acertarContagem(QStringLiteral("00:00:00"));
    // Ticks that come while the error is on screen.
    dialogs.whileShown = [this] {
        // Clears the hook first, so a second error raised by these ticks would add to the count
        // below and not set off the hook again.
        dialogs.whileShown = nullptr;
        window->Timer1Timer();
        window->Timer1Timer();
    };
    window->Timer1Timer();
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(CicloTest, TicksAndButtonsDuringARunStartNothing)
{
    open();
    janela().acertarContagem(QStringLiteral("00:00:00"));
    int nestedTicks = 0;
    // Waits in the event loop until the run lets events through. The check that nestedTicks is 1
    // proves the overlap took place; without it the test could pass with nothing nested.
    QTimer::singleShot(0, window.get(), [&] {
        window->Timer1Timer();
        ++nestedTicks;
        janela().enviarNotas();
    });
    window->Timer1Timer();
    EXPECT_EQ(nestedTicks, 1);
    // Three pauses are one run's worth, so the nested tick added none. It also stayed silent: the
    // single warning comes from the button.
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("warn|Atenção|Aguarde: outra tarefa ainda está em andamento.")});
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 0 comunicados, IMEIPai 351111"));
}

TEST_F(CicloTest, ADueRunWaitsForAJobStartedByHand)
{
    open();
    janela().acertarContagem(QStringLiteral("00:00:00"));
    // The tick comes while the job lets events run, and the job is still on.
    int ticksDuringTheJob = 0;
    QTimer::singleShot(0, window.get(), [&] {
        // Counts the tick if the job is on at that moment; one that came too early or too late
        // leaves 0 and fails the assertion below.
        if (window->jobRunning())
            ++ticksDuringTheJob;
        window->Timer1Timer();
    });
    // The answer is set beforehand, because the question comes up inside the call that follows.
    dialogs.answer(true);
    janela().aplicarTelefones();
    ASSERT_EQ(ticksDuringTheJob, 1) << "the tick did not come during the job";
    EXPECT_TRUE(pauses.empty());
    // The tick that was held back does not move the count, so the run is still due and the next
    // tick starts it.
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));
    window->Timer1Timer();
    EXPECT_EQ(pauses.size(), 3u);
}

// A question waits for its answer with events let through: the run that
// falls due meanwhile waits for the answer too.
TEST_F(CicloTest, ADueRunWaitsWhileAQuestionIsOpen)
{
    open();
    janela().escreverMensagem(QStringLiteral("Reunião de pais"));
    janela().ligarTemporizador(true);
    janela().acertarContagem(QStringLiteral("00:00:00"));
    int ticksWhileAsked = 0;
    dialogs.whileShown = [this, &ticksWhileAsked] {
        dialogs.whileShown = nullptr;
        ++ticksWhileAsked;
        window->Timer1Timer();
    };
    dialogs.answer(true);
    janela().limparMensagem();
    ASSERT_EQ(ticksWhileAsked, 1) << "the tick did not come while the question was open";
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));
    // The answer still took effect: the message is cleared although a tick came while the question
    // was open.
    EXPECT_EQ(janela().mensagem(), QString());

    window->Timer1Timer();
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
}

// What an hour leaves, on either side, in the rows a later hour starts from:
// the slots, the queue, what the program remembers of the national device
// list, and the cloud's rows.
QStringList whatTheHourLeft(support::TestDatabases& dbs)
{
    QStringList left;
    // concat_ws skips nulls, so each empty slot is written as '-'. Otherwise device 351111 would
    // read 1|351111 whether it sat in IMEIPai or in IMEIMae. The fixed order of the rows lets two
    // lists be compared directly.
    left << dbs.localRows(QStringLiteral("select concat_ws('|', codcli, ifnull(IMEIPai, '-'), ifnull(IMEIMae, '-'),"
                                         " ifnull(IMEIResponsavel, '-')) from cadcliente order by codcli"))
         << dbs.localRows(QStringLiteral("select concat_ws('|', CodCli, IMEI, Enviado) from cadcomunicado"
                                         " order by CodCli, IMEI"))
         << dbs.localRows(QStringLiteral("select concat_ws('|', 'visto', posicao, chave, ifnull(imei, '-'),"
                                         " ifnull(tel, '-')) from peraluz_aparelhos_vistos order by posicao"))
         << dbs.localRows(QStringLiteral("select concat_ws('|', 'lista', maior_chave, ifnull(conjunto_linhas, '-'),"
                                         " ifnull(conjunto_resumo, '-')) from peraluz_aparelhos_nuvem"))
         << dbs.cloudRows(QStringLiteral("select concat_ws('|', 'nota', codcli, disciplina, imeiPai, m1) from notas"
                                         " order by codcli, disciplina"))
         << dbs.cloudRows(QStringLiteral("select concat_ws('|', 'comunicado', CodCli, IMEI) from cadcomunicado"
                                         " order by CodCli, IMEI"));
    return left;
}

// The window's hour and the run without a window are one sequence of jobs:
// from the same school and cloud they leave the same rows, the devices read
// the same way (this school's and the new ones, the whole list once a day).
TEST_F(CicloTest, TheWindowsHourLeavesWhatTheRunWithoutAWindowLeaves)
{
    // Applied to both schools, so that a difference at the end comes from the runs and not from
    // the start. The extra device belongs to another school.
    const auto seed = [](support::TestDatabases& school) {
        school.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values"
                                    " ('352222', '91234-5678', 'OUTRA ESCOLA')"));
        school.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                                    "alter table cadcomunicado add envioImediato char(1) default 'N'"));
        cyclefixture::queueAnnouncement(school);
    };
    seed(dbs);
    open();
    janela().ligarTemporizador(true);
    janela().acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    // A failed run shows an error, and comparing its rows would say nothing about the two ways of
    // running.
    ASSERT_EQ(dialogs.shown, QStringList());

    // A second pair of databases, seeded alike, for the program run as a separate process.
    support::TestDatabases alone;
    cyclefixture::criarEscolaDeUmAluno(alone);
    seed(alone);
    support::HeadlessProcess peraluz(support::HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE)));
    ASSERT_TRUE(peraluz.configure(alone.localSettings(), alone.cloudSettings(), {5, 30, 30}));
    const support::HeadlessProcess::Result run = peraluz.run({QStringLiteral("--ciclo")}, 120'000ms);
    // Checked before the exit code, which means nothing for a process that did not finish.
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QStringList left = whatTheHourLeft(dbs);
    // Compares with a known row first: two runs that both did nothing would leave equal lists and
    // pass the next check.
    EXPECT_TRUE(left.contains(QStringLiteral("1|351111|-|-"))) << left.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(left, whatTheHourLeft(alone));
}

} // namespace
