// A question on screen lets events through: whatever comes in meanwhile, the
// device the operator answered for is the one acted on, or none is.

#include "DevicesFixture.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

using devices_test::DevicesTest;

enum class Acao { Excluir, Aplicar };

enum class Enquanto {
    // The unattended run falls due while the box is open.
    TickDue,
    // The list is read again, its first row current.
    ListReadAgain,
    // The device goes from the cloud and from the list.
    DeviceGone,
};

struct BoxCase {
    const char* name;
    Acao acao;
    Enquanto enquanto;
    // Devices left in the cloud, and each student's IMEIPai, afterwards.
    const char* devicesLeft;
    const char* imeiPai;
    const char* lastBox;
};

void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const success = "inform|Atenção|Processo realizado com sucesso";
const char* const gone = "warn|Atenção|O aparelho escolhido não está mais na lista: nada foi feito.";

class ABoxOpen : public DevicesTest, public testing::WithParamInterface<BoxCase> {
protected:
    // Three devices, each the father's of one student; the operator picks
    // the middle one.
    void SetUp() override
    {
        for (int n = 1; n <= 3; ++n) {
            student(n, QStringLiteral("telpai = '9876%1-000%1'").arg(n));
            device(n, QStringLiteral("35%1").arg(n), QStringLiteral("9876%1-000%1").arg(n),
                   QStringLiteral("RESPONSAVEL %1").arg(n));
        }
        open();
        window->show();
        search(QString());
        janela().gradeDosAparelhos().setFocus();
        janela().gradeDosAparelhos().selectRow(1);
        ASSERT_EQ(janela().listaDeAparelhos().fieldByName(QStringLiteral("codaparelho")).asString(),
                  QStringLiteral("2"));
    }
    void act()
    {
        dialogs.answer(true);
        if (GetParam().acao == Acao::Excluir)
            janela().apagarAparelho();
        else
            janela().aplicarImeiDoAparelho();
    }
    QString devicesLeft()
    {
        return dbs.cloudRows(QStringLiteral("select codaparelho from cadaparelho order by 1")).join(QLatin1Char(','));
    }
    QString imeiPai()
    {
        return dbs.localRows(QStringLiteral("select ifnull(IMEIPai, '-') from cadcliente order by codcli"))
            .join(QLatin1Char(','));
    }
};

TEST_P(ABoxOpen, TheDeviceActedOnIsTheOneChosen)
{
    const BoxCase& c = GetParam();
    bool ran = false;
    dialogs.whileShown = [&] {
        if (ran)
            return;
        ran = true;
        switch (c.enquanto) {
        case Enquanto::TickDue:
            janela().ligarTemporizador(true);
            janela().acertarContagem(QStringLiteral("00:00:00"));
            window->Timer1Timer();
            // The run waits for the answer.
            EXPECT_EQ(janela().contagem(), QStringLiteral("00:00:00"));
            EXPECT_TRUE(pauses.empty());
            break;
        case Enquanto::ListReadAgain:
            window->Button1Click();
            break;
        case Enquanto::DeviceGone:
            dbs.cloud(QStringLiteral("delete from cadaparelho where codaparelho = 2"));
            window->Button1Click();
            break;
        }
    };
    act();
    dialogs.whileShown = nullptr;
    EXPECT_EQ(dialogs.shown.last(), QString::fromUtf8(c.lastBox));
    EXPECT_EQ(devicesLeft(), QString::fromUtf8(c.devicesLeft));
    EXPECT_EQ(imeiPai(), QString::fromUtf8(c.imeiPai));

    if (c.enquanto == Enquanto::TickDue) {
        // The next tick runs it.
        EXPECT_TRUE(pauses.empty());
        window->Timer1Timer();
        EXPECT_EQ(pauses.size(), 3u);
        EXPECT_EQ(janela().contagem(), QStringLiteral("01:00:00"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Confirmations, ABoxOpen,
    testing::Values(BoxCase{"deleteWhenTheRunFallsDue", Acao::Excluir, Enquanto::TickDue, "1,3", "-,-,-",
                            "confirm|Atenção|Delete record?"},
                    BoxCase{"applyWhenTheRunFallsDue", Acao::Aplicar, Enquanto::TickDue, "1,2,3", "-,352,-", success},
                    BoxCase{"deleteAfterTheListWasReadAgain", Acao::Excluir, Enquanto::ListReadAgain, "1,3", "-,-,-",
                            "confirm|Atenção|Delete record?"},
                    BoxCase{"applyAfterTheListWasReadAgain", Acao::Aplicar, Enquanto::ListReadAgain, "1,2,3", "-,352,-",
                            success},
                    BoxCase{"deleteAfterTheDeviceWentAway", Acao::Excluir, Enquanto::DeviceGone, "1,3", "-,-,-", gone},
                    BoxCase{"applyAfterTheDeviceWentAway", Acao::Aplicar, Enquanto::DeviceGone, "1,3", "-,-,-", gone}),
    support::CaseName());

} // namespace
