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
    EXPECT_EQ(windowsPlaces(c.privileged).lineFileFolders(QLatin1String(c.configFolder)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LineFileOrder,
    testing::Values(OrderCase{"windowOfAUserWithAFolderOfItsOwn", false, "D:\\escola",
                              {QLatin1String(programData), QLatin1String(exe), QStringLiteral("D:\\escola")}},
                    OrderCase{"privilegedWithAFolderOfItsOwn", true, "D:\\escola",
                              {QLatin1String(programData), QLatin1String(exe), QStringLiteral("D:\\escola")}},
                    OrderCase{"windowWithoutAFolder", false, "", {QLatin1String(programData), QLatin1String(exe)}}),
    support::CaseName());

TEST(SettingsOrder, StartsWithProgramDataAndLeavesTheFallbackToAnOrdinaryRun)
{
    EXPECT_EQ(windowsPlaces(false).settingsFolders(),
              (QStringList{QLatin1String(programData), QLatin1String(exe), QStringLiteral("C:\\bkp")}));
    EXPECT_EQ(windowsPlaces(true).settingsFolders(), (QStringList{QLatin1String(programData), QLatin1String(exe)}));
}

} // namespace
