// The device registry: search, delete, and the IMEI assignment.

#include "DevicesFixture.h"
#include "TestPrinting.h"

#include "app/Gauge.h"
#include "app/QueryTableModel.h"
#include "devices/Aparelhos.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <string>
#include <tuple>

namespace {

using devices_test::DevicesTest;

TEST_F(DevicesTest, AnEmptySearchListsEveryDeviceWithANameOrAPhoneNullNamesFirst)
{
    device(1, QStringLiteral("351"), QStringLiteral("(91) 98765-4321"), QStringLiteral("CARLA"));
    device(2, QStringLiteral("352"), QStringLiteral("91 3222-1111"), QString());
    device(3, QStringLiteral("353"), QString(), QStringLiteral("ANA"));
    device(4, QStringLiteral("354"), QString(), QString());
    open();
    EXPECT_EQ(janela().listaDeAparelhos().active(), false);
    search(QString());
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
    EXPECT_EQ(janela().listaDeAparelhos().recNo(), 1u);
}

struct SearchCase {
    const char* name;
    const char* typed;
    const char* found; // codes, joined by "|"
};

void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class Searching : public DevicesTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(Searching, ComparesTheStoredTextWithItsSeparators)
{
    device(1, QStringLiteral("351"), QStringLiteral("(91) 98765-4321"), QStringLiteral("CARLA SILVA"));
    device(2, QStringLiteral("352"), QStringLiteral("91 3222-1111"), QStringLiteral("ANA D'AVILA"));
    device(3, QStringLiteral("353"), QStringLiteral("3222_1111"), QStringLiteral("100% PAI"));
    open();
    search(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(listed().join(QLatin1Char('|')), QString::fromUtf8(GetParam().found));
}

// 5-43 is found inside 98765-4321, but 54321 is not, because the hyphen is not removed in a
// search. In underscoreIsAWildcard the _ stands for any one character, so 3222_1111 also finds
// 3222-1111; 100% PAI sorts before ANA, hence 3|2. A quote in the typed text is compared as text:
// D'AV finds device 2, and the last case finds nothing instead of the whole list.
INSTANTIATE_TEST_SUITE_P(Texts, Searching,
                         testing::Values(SearchCase{"phoneAcrossAHyphen", "5-43", "1"},
                                         SearchCase{"digitsSplitByAHyphen", "54321", ""},
                                         SearchCase{"name", "silva", "1"}, SearchCase{"apostrophe", "D'AV", "2"},
                                         SearchCase{"underscoreIsAWildcard", "3222_1111", "3|2"},
                                         SearchCase{"injection", "' or 1=1 -- ", ""}),
                         support::CaseName());

TEST_F(DevicesTest, SearchingAgainMovesBackToTheFirstRow)
{
    device(1, QStringLiteral("351"), QStringLiteral("1"), QStringLiteral("ANA"));
    device(2, QStringLiteral("352"), QStringLiteral("2"), QStringLiteral("BIA"));
    open();
    search(QString());
    janela().gradeDosAparelhos().selectRow(1);
    ASSERT_EQ(janela().listaDeAparelhos().recNo(), 2u);
    search(QString());
    EXPECT_EQ(janela().listaDeAparelhos().recNo(), 1u);
    EXPECT_EQ(janela().gradeDosAparelhos().currentIndex().row(), 0);
}

TEST_F(DevicesTest, AnUnreachableCloudIsAnErrorAndTheListStaysEmpty)
{
    settings.cloud.port = 1;
    open();
    search(QStringLiteral("ANA"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|peraluz|Can't connect")))
        << dialogs.shown[0].toStdString();
    EXPECT_FALSE(janela().listaDeAparelhos().active());
    EXPECT_EQ(janela().modeloDosAparelhos().rowCount(), 0);
}

TEST_F(DevicesTest, CtrlDeleteRemovesTheCurrentDeviceAfterConfirmation)
{
    device(1, QStringLiteral("351"), QStringLiteral("1"), QStringLiteral("ANA"));
    device(2, QStringLiteral("352"), QStringLiteral("2"), QStringLiteral("BIA"));
    device(3, QStringLiteral("353"), QStringLiteral("3"), QStringLiteral("CAIO"));
    open();
    window->show();
    search(QString());
    janela().gradeDosAparelhos().setFocus();
    janela().gradeDosAparelhos().selectRow(1);

    dialogs.answer(false);
    janela().apagarAparelho();
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from cadaparelho")), QStringList{QStringLiteral("3")});

    dialogs.answer(true);
    janela().apagarAparelho();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("confirm|Atenção|Delete record?"),
                                          QStringLiteral("confirm|Atenção|Delete record?")}));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select codaparelho from cadaparelho order by 1")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(janela().listaDeAparelhos().fieldByName(QStringLiteral("codaparelho")).asString(), QStringLiteral("3"));
}

// One student, one device, through either action: which slot gets the IMEI.
struct MatchCase {
    const char* name;
    const char* columns; // the student's phone columns set to the phone, joined by ","
    const char* phone;
    const char* deviceTel;
    const char* imei;
    int yearOffset;
    const char* expected; // IMEIPai|IMEIMae|IMEIResponsavel of the student
};

void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.name;
}

enum class Action { OneDevice, AllDevices };

void PrintTo(Action action, std::ostream* out)
{
    *out << (action == Action::OneDevice ? "oneDevice" : "allDevices");
}

// Combine crosses the two actions with the 13 phone cases, which makes 26 tests.
class Matching : public DevicesTest, public testing::WithParamInterface<std::tuple<Action, MatchCase>> {};

TEST_P(Matching, WritesTheSlotOfTheGuardianWhosePhoneEndsWithTheKey)
{
    const auto& [action, c] = GetParam();
    QStringList assignments;
    for (const QString& column : QString::fromUtf8(c.columns).split(QLatin1Char(',')))
        assignments << QStringLiteral("%1 = '%2'").arg(column, QString::fromUtf8(c.phone));
    student(1, assignments.join(QStringLiteral(", ")), c.yearOffset);
    device(1, QString::fromUtf8(c.imei), QString::fromUtf8(c.deviceTel), QStringLiteral("RESPONSAVEL"));
    open();
    if (action == Action::OneDevice) {
        search(QString());
        dialogs.answer(true);
        janela().aplicarImeiDoAparelho();
    } else {
        applyAll();
    }
    const QString question = action == Action::OneDevice
                               ? QStringLiteral("Aplicar esse IMEI no cadastro de aluno?")
                               : QStringLiteral("Aplicar esse IMEI no cadastro de todos os alunos?");
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|") + question,
                                          QStringLiteral("inform|Atenção|Processo realizado com sucesso")}));
    EXPECT_EQ(guardianSlots(), QStringList{QStringLiteral("1|") + QString::fromUtf8(c.expected)});
}

INSTANTIATE_TEST_SUITE_P(
    Phones, Matching,
    testing::Combine(
        testing::Values(Action::OneDevice, Action::AllDevices),
        testing::Values(
            MatchCase{"hyphensAreRemoved", "telpai", "(91) 98765-4321", "91 98765 4321", "351", 0, "351|NULL|NULL"},
            MatchCase{"blanksAreNot", "telpai", "9876 54321", "91987654321", "351", 0, "NULL|NULL|NULL"},
            MatchCase{"fathersWorkPhone", "telemppai", "3222-1111", "(91) 3222-1111", "351", 0, "351|NULL|NULL"},
            MatchCase{"mothersContactPhone", "telcontatomae", "98765-4321", "987654321", "351", 0, "NULL|351|NULL"},
            MatchCase{"responsibleMobile", "resp_celular", "98765-4321", "987654321", "351", 0, "NULL|NULL|351"},
            MatchCase{"fatherAndMother", "telpai,telampmae", "98765-4321", "987654321", "351", 0, "351|351|NULL"},
            MatchCase{"noDigitsMatchNobody", "telpai", "0000-0000", "sem telefone", "351", 0, "NULL|NULL|NULL"},
            MatchCase{"eightZerosMatchNothingElse", "telpai", "98765-4321", "", "351", 0, "NULL|NULL|NULL"},
            MatchCase{"fewerDigitsMatchNobody", "telpai", "98765-4321", "4321", "351", 0, "NULL|NULL|NULL"},
            MatchCase{"onlyTheLastEightCount", "telpai", "98765-4321", "+55 91 98765-4321", "351", 0, "351|NULL|NULL"},
            MatchCase{"theKeyMustEndTheNumber", "telpai", "98765-43210", "98765-4321", "351", 0, "NULL|NULL|NULL"},
            MatchCase{"anotherSchoolYear", "telpai", "98765-4321", "98765-4321", "351", -1, "NULL|NULL|NULL"},
            MatchCase{"anEmptyImeiWritesNothing", "telpai", "98765-4321", "98765-4321", "   ", 0, "NULL|NULL|NULL"})),
    [](const testing::TestParamInfo<std::tuple<Action, MatchCase>>& row) {
        return std::string(std::get<0>(row.param) == Action::OneDevice ? "oneDevice_" : "allDevices_")
             + std::get<1>(row.param).name;
    });

// Two students whose father has the one phone: the lower code gets the
// IMEI (the all-devices action's cases are in AllDevicesTest).
TEST_F(DevicesTest, TheSingleDeviceActionGivesTheImeiToTheFirstMatchingStudentOnly)
{
    student(2, QStringLiteral("telpai = '98765-4321'"));
    student(1, QStringLiteral("telpai = '98765-4321'"));
    device(1, QStringLiteral("351"), QStringLiteral("98765-4321"), QStringLiteral("PAI"));
    open();
    search(QString());
    dialogs.answer(true);
    janela().aplicarImeiDoAparelho();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo realizado com sucesso"));
    EXPECT_EQ(guardianSlots(), (QStringList{QStringLiteral("1|351|NULL|NULL"), QStringLiteral("2|NULL|NULL|NULL")}));
}

TEST_F(DevicesTest, TheAllDevicesActionWalksTheWholeListWithTheGauge)
{
    student(1, QStringLiteral("telpai = '1111-1111'"));
    student(2, QStringLiteral("telmae = '2222-2222'"));
    device(1, QStringLiteral("351"), QStringLiteral("1111-1111"), QStringLiteral("ANA"));
    device(2, QStringLiteral("352"), QStringLiteral("2222-2222"), QStringLiteral("BIA"));
    device(3, QStringLiteral("353"), QStringLiteral("3333-3333"), QStringLiteral("CAIO"));
    open();
    janela().campoDaPesquisa().setText(QStringLiteral("ANA"));
    janela().filtrarAlunos(QStringLiteral("ALUNO 2"));
    applyAll();
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("ask|Atenção|Aplicar esse IMEI no cadastro de todos os alunos?"),
                           QStringLiteral("inform|Atenção|Processo realizado com sucesso")}));
    EXPECT_EQ(guardianSlots(), (QStringList{QStringLiteral("1|351|NULL|NULL"), QStringLiteral("2|NULL|352|NULL")}));
    EXPECT_EQ(janela().textoDaPesquisa(), QString());
    EXPECT_EQ(janela().listaDeAparelhos().recordCount(), 3u);
    EXPECT_TRUE(janela().listaDeAparelhos().eof());
    EXPECT_EQ(janela().andamento().maxValue(), 3);
    EXPECT_EQ(janela().andamento().progress(), 3);
    // The student list the operator chose is still the one shown and counted.
    EXPECT_EQ(janela().alunos().recordCount(), 1u);
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 01"));
}

TEST_F(DevicesTest, NoMatchAndAnEmptyListStillEndWithSuccess)
{
    open();
    janela().andamento().setProgress(5);
    applyAll();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo realizado com sucesso"));
    EXPECT_EQ(janela().andamento().maxValue(), 0);
    EXPECT_EQ(janela().andamento().progress(), 5);
}

TEST_F(DevicesTest, NoIsNo)
{
    student(1, QStringLiteral("telpai = '1111-1111'"));
    device(1, QStringLiteral("351"), QStringLiteral("1111-1111"), QStringLiteral("ANA"));
    open();
    search(QString());
    dialogs.answer(false);
    janela().aplicarImeiDoAparelho();
    dialogs.answer(false);
    janela().aplicarTelefones();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(guardianSlots(), QStringList{QStringLiteral("1|NULL|NULL|NULL")});
}

TEST_F(DevicesTest, TheSingleDeviceActionNeedsADevice)
{
    open();
    dialogs.answer(true);
    janela().aplicarImeiDoAparelho();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Aplicar esse IMEI no cadastro de aluno?"),
                                          QStringLiteral("error|peraluz|qryLista: Field 'imei' not found.")}));

    dialogs.shown.clear();
    search(QStringLiteral("NINGUEM"));
    janela().aplicarImeiDoAparelho();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("warn|Atenção|Não há aparelho na lista.")});
}

TEST_F(DevicesTest, AFailureEndsTheRunWithWhatWasWrittenKept)
{
    student(1, QStringLiteral("telpai = '1111-1111'"));
    student(2, QStringLiteral("telpai = '2222-2222'"));
    student(3, QStringLiteral("telpai = '3333-3333'"));
    device(1, QStringLiteral("351"), QStringLiteral("1111-1111"), QStringLiteral("ANA"));
    device(2, QStringLiteral("352"), QStringLiteral("2222-2222"), QStringLiteral("BIA"));
    device(3, QStringLiteral("353"), QStringLiteral("3333-3333"), QStringLiteral("CAIO"));
    dbs.localStatement(QStringLiteral(
        "create trigger recusa before update on cadcliente for each row"
        " begin if new.codcli = 2 then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    open();
    applyAll();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("error|peraluz|recusado."));
    EXPECT_EQ(guardianSlots(), (QStringList{QStringLiteral("1|351|NULL|NULL"), QStringLiteral("2|NULL|NULL|NULL"),
                                            QStringLiteral("3|NULL|NULL|NULL")}));
    EXPECT_LT(janela().andamento().progress(), janela().andamento().maxValue());
}

TEST_F(DevicesTest, WhileTheAllDevicesActionRunsOtherJobsAndSearchesAreRefused)
{
    student(1, QStringLiteral("telpai = '1111-1111'"));
    device(1, QStringLiteral("351"), QStringLiteral("1111-1111"), QStringLiteral("ANA"));
    device(2, QStringLiteral("352"), QStringLiteral("2222-2222"), QStringLiteral("BIA"));
    open();
    // Pressed by an impatient operator while the action handles events.
    QTimer::singleShot(0, window.get(), [this] {
        janela().aplicarTelefones();
        janela().pesquisarDeNovo();
        janela().aplicarImeiDoAparelho();
    });
    applyAll();
    const QString busy = QStringLiteral("warn|Atenção|Aguarde: outra tarefa ainda está em andamento.");
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("ask|Atenção|Aplicar esse IMEI no cadastro de todos os alunos?"), busy, busy,
                           busy, QStringLiteral("inform|Atenção|Processo realizado com sucesso")}));
    EXPECT_EQ(janela().listaDeAparelhos().recordCount(), 2u);
    EXPECT_EQ(guardianSlots(), QStringList{QStringLiteral("1|351|NULL|NULL")});
    // Afterwards everything works again.
    search(QStringLiteral("BIA"));
    EXPECT_EQ(janela().listaDeAparelhos().recordCount(), 1u);
}

} // namespace
