// The order a run looks for the school's files in, as Windows lays them out:
// decided from the places alone, so it is checked here on every platform.

#include "TestPrinting.h"

#include "program/ConfigPlaces.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

const char* const exe = "C:\\Program Files\\Peraluz";
const char* const programData = "C:\\ProgramData\\Peraluz";

struct OrderCase {
    const char* name;
    bool privileged;
    // The places name C:\bkp as the folder any user may write in.
    bool bkpOpen;
    const char* configFolder;
    QStringList expected;
};

void PrintTo(const OrderCase& c, std::ostream* out)
{
    *out << c.name;
}

program::ConfigPlaces windowsPlaces(bool privileged)
{
    program::ConfigPlaces places;
    places.exeFolder = QLatin1String(exe);
    places.programData = QLatin1String(programData);
    places.fallbackFolder = QStringLiteral("C:\\bkp");
    places.privileged = privileged;
    return places;
}

class LineFileOrder : public testing::TestWithParam<OrderCase> {};

// ProgramData, where only the administrators write, comes first in every
// run: a file elsewhere never wins over the administrator's copy.
TEST_P(LineFileOrder, StartsWithProgramData)
{
    const OrderCase& c = GetParam();
    program::ConfigPlaces places = windowsPlaces(c.privileged);
    if (c.bkpOpen)
        places.openFolder = QStringLiteral("C:\\bkp");
    EXPECT_EQ(places.lineFileFolders(QLatin1String(c.configFolder)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LineFileOrder,
    testing::Values(
        OrderCase{"windowOfAUserWithAFolderOfItsOwn",
                  false,
                  false,
                  "D:\\escola",
                  {QLatin1String(programData), QLatin1String(exe), QStringLiteral("D:\\escola")}},
        OrderCase{"privilegedWithAFolderOfItsOwn",
                  true,
                  false,
                  "D:\\escola",
                  {QLatin1String(programData), QLatin1String(exe), QStringLiteral("D:\\escola")}},
        OrderCase{"windowWithoutAFolder", false, false, "", {QLatin1String(programData), QLatin1String(exe)}},
        OrderCase{"windowReadsCBkpLast",
                  false,
                  true,
                  "C:\\bkp",
                  {QLatin1String(programData), QLatin1String(exe), QStringLiteral("C:\\bkp")}},
        OrderCase{"privilegedNeverReadsCBkp", true, true, "C:\\bkp", {QLatin1String(programData), QLatin1String(exe)}},
        OrderCase{"privilegedNeverReadsCBkpHoweverSpelt",
                  true,
                  true,
                  "c:/BKP/",
                  {QLatin1String(programData), QLatin1String(exe)}}),
    support::CaseName());

TEST(SettingsOrder, StartsWithProgramDataAndLeavesTheFallbackToAnOrdinaryRun)
{
    EXPECT_EQ(windowsPlaces(false).settingsFolders(),
              (QStringList{QLatin1String(programData), QLatin1String(exe), QStringLiteral("C:\\bkp")}));
    EXPECT_EQ(windowsPlaces(true).settingsFolders(), (QStringList{QLatin1String(programData), QLatin1String(exe)}));
}

// C:\bkp is still read by the window, for the management system writes its
// files there: each file read from it is told, with how to move it.
TEST(OpenFolder, AFileReadFromItIsToldWithTheWayIntoProgramData)
{
    program::ConfigPlaces places = windowsPlaces(false);
    places.openFolder = QStringLiteral("C:\\bkp");
    EXPECT_TRUE(places.warnedFolder(QStringLiteral("C:\\BKP\\")));
    EXPECT_FALSE(places.warnedFolder(QLatin1String(programData)));
    EXPECT_EQ(places.openFolderWarning(QStringLiteral("C:\\bkp\\sys.txt")),
              QStringLiteral("O arquivo C:\\bkp\\sys.txt foi lido de C:\\bkp, uma pasta que qualquer usuário deste "
                             "computador pode alterar; a tarefa agendada não o lê. Passe-o para "
                             "C:\\ProgramData\\Peraluz: num Prompt de Comando aberto como administrador, copy "
                             "\"C:\\bkp\\sys.txt\" \"C:\\ProgramData\\Peraluz\\sys.txt\"."));
    for (const char* elsewhere : {"C:\\ProgramData\\Peraluz\\sys.txt", "D:\\bkp\\sys.txt", "sys.txt", ""})
        EXPECT_EQ(places.openFolderWarning(QLatin1String(elsewhere)), QString()) << elsewhere;
    // Where no folder is open (Linux), nothing is.
    EXPECT_EQ(windowsPlaces(false).openFolderWarning(QStringLiteral("C:\\bkp\\sys.txt")), QString());
}

} // namespace
