// The cloud stops while the office asks for one student's picture: an error
// that says the picture was not made, and no part of it shown; once the
// cloud is back, the whole picture.

#include "FaultSupport.h"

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

INSTANTIATE_TEST_SUITE_P(FaultMoments, FaultRetratoCut,
                         testing::Values(RetratoCut{"beforeTheFirstQuestion", false, 0},
                                         RetratoCut{"betweenTwoQuestions", true, 0},
                                         RetratoCut{"inTheMiddleOfTheDeviceQuestion", true, 40}),
                         support::CaseName());

} // namespace
