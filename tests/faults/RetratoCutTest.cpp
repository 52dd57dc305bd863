// The cloud stops while the office asks for one student's picture: an error
// that says the picture was not made, and no part of it shown; once the
// cloud is back, the whole picture.

#include "FaultSupport.h"
#include "HeadlessProcess.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstddef>

namespace {

using namespace faults;

struct RetratoCut {
    const char* name;
    bool connectedBefore;
    std::size_t bytes;
};

void PrintTo(const RetratoCut& c, std::ostream* out)
{
    *out << c.name;
}

class FaultRetratoCut : public FaultTest, public testing::WithParamInterface<RetratoCut> {};

TEST_P(FaultRetratoCut, IsAnErrorAndNoPartOfThePicture)
{
    const RetratoCut& c = GetParam();
    loadSchool(dbs, 3, 1);
    registerDevices(dbs, 12);
    open();
    ASSERT_EQ(select(QStringLiteral("ALUNO")), 3);
    if (c.connectedBefore)
        window->conexaoRemota().connect();
    stop(cloudLine, c.bytes);

    const auto started = Clock::now();
    janela().verRetratoDoAluno(QStringLiteral("1"));
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("O retrato do aluno 1 não foi feito; tente de novo.")))
        << dialogs.shown[0].toStdString();
    EXPECT_FALSE(janela().retratoAberto());
    EXPECT_FALSE(window->jobRunning());

    restart(cloudLine);
    janela().verRetratoDoAluno(QStringLiteral("1"));
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(janela().retratoAberto());
    EXPECT_TRUE(janela().retratoDoAluno().value(2).contains(QStringLiteral("aparelho")))
        << janela().retratoDoAluno().value(2).toStdString();
}

// Without a window, the cloud's line cut after so many bytes of the session
// (0: the cloud turns the session away): wherever the cut falls, either the
// error on standard error with exit code 1 and nothing of the picture on
// standard output, or, past the last question, the whole picture.
class FaultRetratoCutWithoutAWindow : public FaultTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(FaultRetratoCutWithoutAWindow, IsAnErrorOrTheWholePictureNeverPartOfIt)
{
    const std::size_t bytes = GetParam();
    loadSchool(dbs, 3, 1);
    registerDevices(dbs, 12);
    db::ConnectionSettings nuvem = dbs.cloudSettings();
    nuvem.port = cloudLine.port();
    support::HeadlessProcess peraluz{QStringLiteral(PERALUZ_EXECUTABLE)};
    ASSERT_TRUE(peraluz.configure(dbs.localSettings(), nuvem, {5, 5, 5}));
    const support::HeadlessProcess::Result inteira = peraluz.run({QStringLiteral("--aluno"), QStringLiteral("1")},
                                                                 std::chrono::seconds(bound));
    ASSERT_EQ(inteira.exitCode, 0) << inteira.err.toStdString();
    if (bytes == 0)
        stop(cloudLine);
    else
        cloudLine.cutAfter(bytes);

    const support::HeadlessProcess::Result cortada = peraluz.run({QStringLiteral("--aluno"), QStringLiteral("1")},
                                                                 std::chrono::seconds(bound));
    ASSERT_TRUE(cortada.finished);
    if (cortada.exitCode == 0) {
        EXPECT_EQ(cortada.out, inteira.out);
    } else {
        EXPECT_EQ(cortada.exitCode, 1) << cortada.err.toStdString();
        EXPECT_TRUE(cortada.out.isEmpty()) << cortada.out.toStdString();
        EXPECT_TRUE(cortada.err.contains(QStringLiteral("O retrato do aluno 1 não pôde ser feito: ")))
            << cortada.err.toStdString();
    }
    // The cut before the session is up always fails.
    if (bytes <= 100) {
        EXPECT_EQ(cortada.exitCode, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultRetratoCutWithoutAWindow,
                         testing::Values(std::size_t{0}, std::size_t{60}, std::size_t{250}, std::size_t{400},
                                         std::size_t{600}, std::size_t{900}, std::size_t{1400}));

INSTANTIATE_TEST_SUITE_P(FaultMoments, FaultRetratoCut,
                         testing::Values(RetratoCut{"beforeTheFirstQuestion", false, 0},
                                         RetratoCut{"betweenTwoQuestions", true, 0},
                                         RetratoCut{"inTheMiddleOfAQuestion", true, 40}),
                         support::CaseName());

} // namespace
