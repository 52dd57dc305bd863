// The unattended cycle in the window (the run without a window: HeadlessRunTest).

#include "CicloDaJanela.h"
#include "Eventually.h"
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

struct StepCase {
    const char* name;
    const char* from;
    const char* to;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class Countdown : public testing::TestWithParam<StepCase> {};

TEST_P(Countdown, TakesOneSecondAndKeepsTwoDigitHours)
{
    EXPECT_EQ(TfrmCadAparelho::GerarTimer(
                  QTime::fromString(QString::fromUtf8(GetParam().from), QStringLiteral("hh:mm:ss"))),
              QString::fromUtf8(GetParam().to));
}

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
    window->Timer1Timer();
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:59:59"));

    // Unticking half-way sets the hour back and frees the controls.
    janela().acertarContagem(QStringLiteral("00:30:00"));
    janela().ligarTemporizador(false);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_FALSE(janela().temporizadorAtivo());
    EXPECT_EQ(enabledControls(), 6);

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
    duringPause = [&] { atEachPause << progress(); };

    for (int tick = 1; tick <= 3600; ++tick)
        window->Timer1Timer();
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));

    window->Timer1Timer();
    EXPECT_EQ(pauses, (std::vector<int>{6000, 6000, 6000}));
    EXPECT_EQ(atEachPause, (QStringList{QStringLiteral("0 notas, 0 comunicados, IMEIPai 351111"),
                                        QStringLiteral("0 notas, 1 comunicados, IMEIPai 351111"),
                                        QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111")}));
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(terminations, 0);
    window->Timer1Timer();
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:59:59"));
}

TEST_F(CicloTest, AFailingRunStaysDueAndTheNextTickTriesAgain)
{
    const unsigned cloudPort = settings.cloud.port;
    settings.cloud.port = 1;
    open();
    janela().ligarTemporizador(true);
    janela().acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|peraluz|Can't connect")))
        << dialogs.shown[0].toStdString();
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));

    window->conexaoRemota().settings().port = cloudPort;
    window->Timer1Timer();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 0 comunicados, IMEIPai 351111"));
}

TEST_F(CicloTest, NoRunStartsInsideARunOrWhileItsErrorIsShown)
{
    settings.cloud.port = 1;
    open();
    janela().acertarContagem(QStringLiteral("00:00:00"));
    // Ticks that come while the error is on screen.
    dialogs.whileShown = [this] {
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
    QTimer::singleShot(0, window.get(), [&] {
        window->Timer1Timer();
        ++nestedTicks;
        janela().enviarNotas();
    });
    window->Timer1Timer();
    EXPECT_EQ(nestedTicks, 1);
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
        if (window->jobRunning())
            ++ticksDuringTheJob;
        window->Timer1Timer();
    });
    dialogs.answer(true);
    janela().aplicarTelefones();
    ASSERT_EQ(ticksDuringTheJob, 1) << "the tick did not come during the job";
    EXPECT_TRUE(pauses.empty());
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
    EXPECT_EQ(janela().mensagem(), QString());

    window->Timer1Timer();
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
}

} // namespace
