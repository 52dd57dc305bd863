// The all-devices action matches every device in one pass over the year's
// enrolments; each case here leaves the slots that the device-by-device way
// (three statements per device) leaves on a copy of the same data.

#include "DevicesFixture.h"
#include "TestPrinting.h"

#include "Reference.h"
#include "app/Gauge.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using devices_test::DevicesTest;

// Fills two pairs of databases with the same students and devices, runs the all-devices action on
// one and the device-by-device reference on the other, and compares the IMEI slots they leave. The
// reference is also held to rows written out by hand, which fixes the expected result for both. A
// second suite gives the action lists with no usable IMEI and counts the server's questions to
// show that it asks the local database nothing. In both suites the rows go in before open(), and
// applyAll() follows it.
struct Aluno {
    int codcli;
    // Can preset a slot as well as a phone, as "telpai = '98765-4321', IMEIPai = '351'" does.
    const char* phones; // "column = 'phone', ..."
    // Relative to the year under test: students enrolled only at -1 or 1 must get no IMEI.
    int yearOffset = 0;
    // With 2 the student must still come out as a single match, with the same slots as one
    // enrolment would give.
    int enrolments = 1;
};

struct Aparelho {
    const char* imei; // nullptr is NULL
    const char* tel;
    const char* responsavel;
};

struct ManyCase {
    const char* name;
    std::vector<Aluno> alunos;
    std::vector<Aparelho> aparelhos;
    // codcli|IMEIPai|IMEIMae|IMEIResponsavel of every student, by code.
    std::vector<const char*> expected;
    // The updates that reach cadcliente; -1 when not counted.
    int updates = -1;
};

void PrintTo(const ManyCase& c, std::ostream* out)
{
    *out << c.name;
}

// DevicesTest already brings the testing::Test base, so only the parameter interface is added;
// TestWithParam would bring a second one.
class AgainstTheReference : public DevicesTest, public testing::WithParamInterface<ManyCase> {
protected:
    // A member, so each case gets its own copy, and the reference never starts from slots the
    // action has already written.
    support::TestDatabases twin;
};

TEST_P(AgainstTheReference, LeavesTheSlotsThatTheDeviceByDeviceWayLeaves)
{
    const ManyCase& c = GetParam();
    for (const Aluno& aluno : c.alunos) {
        // Built once and sent to both sides, so the two copies cannot drift apart.
        const QString rows = studentRows(aluno.codcli, QString::fromUtf8(aluno.phones), aluno.yearOffset,
                                         aluno.enrolments);
        dbs.local(rows);
        twin.local(rows);
    }
    int code = 0;
    for (const Aparelho& aparelho : c.aparelhos) {
        // Codes run 1, 2, 3 in the order the case lists its devices. A nullptr has to be caught
        // here, because fromUtf8 would turn "" into an empty string that is not null, and the
        // cases tell the two apart.
        const QString row = deviceRow(++code, aparelho.imei ? QString::fromUtf8(aparelho.imei) : QString(),
                                      QString::fromUtf8(aparelho.tel), QString::fromUtf8(aparelho.responsavel));
        dbs.cloud(row);
        twin.cloud(row);
    }

    // Zero is a real expectation, that nothing is written, so only a negative number turns
    // counting off. Counting has to start before the action runs.
    if (c.updates >= 0)
        countUpdates();
    open();
    applyAll();
    // Looks at the last dialog only, because the action asks for confirmation first.
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo realizado com sucesso"));
    if (c.updates >= 0) {
        EXPECT_EQ(updates(), c.updates);
    }

    db::Connection local(QStringLiteral("referenceLocal"));
    db::Connection cloud(QStringLiteral("referenceCloud"));
    local.settings() = twin.localSettings();
    cloud.settings() = twin.cloudSettings();
    // Runs on the twin alone, with the same year as the action.
    reference::aplicarTelefones(local, cloud, QString::number(year));

    // The order is numeric: student 2 comes before 10, and the expected rows are listed that way.
    const QString vagas = QStringLiteral(
        "select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli");
    // Compares the action with the reference. A mistake shared by both would pass here, which is
    // why the reference is then checked against the handwritten rows.
    EXPECT_EQ(dbs.localRows(vagas), twin.localRows(vagas));
    QStringList expected;
    for (const char* row : c.expected)
        expected << QString::fromUtf8(row);
    EXPECT_EQ(twin.localRows(vagas), expected);
}

// Phones match on their last eight digits: "91 98765-4321" and "98765-4321" both give 87654321,
// while "4321" is too short to match. The first student is chosen for each slot separately, so in
// fatherOfOneMotherOfAnother device 351 fills IMEIPai of student 1 and IMEIMae of student 2. In
// studentCodes2And10, "2-1111-1111" gives 11111111, so 352 goes to student 2 and student 10 gets
// nothing. Blank IMEIs do not clear a slot: in laterBlankImeiAmongCompetingDevices 352 stays
// although three blank devices with the same phone follow.
INSTANTIATE_TEST_SUITE_P(
    Schools, AgainstTheReference,
    testing::Values(
        // Only the first matching student, by code, gets the IMEI.
        ManyCase{"twoStudentsOfOneFathersPhone",
                 {{2, "telpai = '98765-4321'"}, {1, "telpai = '98765-4321'"}},
                 {{"351", "98765-4321", "PAI"}},
                 {"1|351|NULL|NULL", "2|NULL|NULL|NULL"}},
        // A slot that already holds the IMEI is not written again.
        ManyCase{"aSlotAlreadyHoldingTheImei",
                 {{1, "telpai = '98765-4321', IMEIPai = '351'"}},
                 {{"351", "98765-4321", "PAI"}},
                 {"1|351|NULL|NULL"},
                 0},
        // Devices competing for one slot leave the last one in the list.
        ManyCase{"devicesCompetingForOneSlot",
                 {{1, "telpai = '98765-4321'"}},
                 {{"352", "98765-4321", "ZECA"}, {"351", "4321", "ANA"}},
                 {"1|352|NULL|NULL"}},
        ManyCase{"fatherOfOneMotherOfAnother",
                 {{1, "telpai = '98765-4321'"}, {2, "telmae = '98765-4321', telpai = '3222-0000'"}},
                 {{"351", "91 98765-4321", "ANA"}, {"352", "(91) 3222-0000", "BIA"}},
                 {"1|351|NULL|NULL", "2|352|351|NULL"}},
        // A key of fewer than eight digits is no family's.
        ManyCase{"shortKeyMatchingNobody",
                 {{1, "telpai = '3333-4321'"}, {2, "telcontatopai = '98765-4321', telmae = '1111-4321'"}},
                 {{"351", "4321", "ANA"}, {"352", "98765-4321", "BIA"}},
                 {"1|NULL|NULL|NULL", "2|352|NULL|NULL"}},
        ManyCase{"studentCodes2And10",
                 {{10, "resp_celular = '98765-4321', telpai = '1111-1111'"},
                  {2, "resp_celular = '98765-4321', telpai = '2-1111-1111'"}},
                 {{"351", "98765-4321", "ANA"}, {"352", "1111-1111", "BIA"}},
                 {"2|352|NULL|351", "10|NULL|NULL|NULL"}},
        ManyCase{"studentEnrolledTwice",
                 {{1, "telpai = '1111-1111', telmae = '2222-2222'", 0, 2}, {2, "telpai = '1111-1111'"}},
                 {{"351", "1111-1111", "ANA"}, {"352", "2222-2222", "BIA"}, {"353", "1111-1111", "CAIO"}},
                 {"1|353|352|NULL", "2|NULL|NULL|NULL"}},
        ManyCase{"enrolmentOfAnotherYear",
                 {{1, "telpai = '1111-1111'", -1},
                  {2, "telpai = '1111-1111'"},
                  {3, "telmae = '2222-2222'", 1},
                  {4, "telmae = '2222-2222'", -1, 1}},
                 {{"351", "1111-1111", "ANA"}, {"352", "2222-2222", "BIA"}},
                 {"1|NULL|NULL|NULL", "2|351|NULL|NULL", "3|NULL|NULL|NULL", "4|NULL|NULL|NULL"}},
        ManyCase{"laterBlankImeiAmongCompetingDevices",
                 {{1, "telpai = '1111-1111', IMEIMae = '359'"}, {2, "telmae = '2222-2222', IMEIMae = '359'"}},
                 {{"351", "1111-1111", "ANA"},
                  {"352", "1111-1111", "BIA"},
                  {"", "1111-1111", "CAIO"},
                  {"   ", "11111111", "DANI"},
                  {nullptr, "1111-1111", "EVA"},
                  {"", "2222-2222", "FABIO"}},
                 {"1|352|359|NULL", "2|NULL|359|NULL"}},
        ManyCase{"landlineColumns",
                 {{1, "telemppai = '3222-1111'"}, {2, "telampmae = '3222-2222'"}, {3, "resp_fone = '3222-3333'"}},
                 {{"351", "(91) 3222-1111", "ANA"}, {"352", "913222-2222", "BIA"}, {"353", "3222 3333", "CAIO"}},
                 {"1|351|NULL|NULL", "2|NULL|352|NULL", "3|NULL|NULL|353"}}),
    support::CaseName());

// Nothing to write: the local database is not asked anything.
struct NothingCase {
    const char* name;
    std::vector<Aparelho> aparelhos;
};

void PrintTo(const NothingCase& c, std::ostream* out)
{
    *out << c.name;
}

class NothingToApply : public DevicesTest, public testing::WithParamInterface<NothingCase> {};

TEST_P(NothingToApply, ReadsNothingFromTheLocalDatabaseAndSucceeds)
{
    // Has the phone of the blank devices below, so the slots stay NULL because the IMEIs are blank
    // and not for want of a match.
    student(1, QStringLiteral("telpai = '1111-1111'"));
    int code = 0;
    for (const Aparelho& aparelho : GetParam().aparelhos)
        device(++code, aparelho.imei ? QString::fromUtf8(aparelho.imei) : QString(), QString::fromUtf8(aparelho.tel),
               QString::fromUtf8(aparelho.responsavel));
    // Opened before the first reading, so that its own queries are not charged to the action.
    open();
    // What asking costs by itself.
    const long long first = localQuestions();
    // Reading the counter may itself count as a question. If one reading adds 1, the first two
    // give 10 and 11, so asking is 1; the next gives 12, and the one after applyAll() must then
    // give 13. Anything more was asked by the action.
    const long long asking = localQuestions() - first;

    const long long before = localQuestions();
    applyAll();
    EXPECT_EQ(localQuestions() - before, asking);
    // Compares the whole list, so an extra warning would fail too: having nothing to write is
    // still reported as success.
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("ask|Atenção|Aplicar esse IMEI no cadastro de todos os alunos?"),
                           QStringLiteral("inform|Atenção|Processo realizado com sucesso")}));
    // Comes after the question count, so nothing it asks can disturb that.
    EXPECT_EQ(guardianSlots(), QStringList{QStringLiteral("1|NULL|NULL|NULL")});
    // Blank devices count towards the progress too: the maximum is 0 for the empty list and 3 for
    // onlyBlankImeis.
    EXPECT_EQ(janela().andamento().maxValue(), static_cast<int>(GetParam().aparelhos.size()));
    EXPECT_TRUE(janela().listaDeAparelhos().eof());
}

// Covers three forms of blank: an empty string, spaces only and NULL.
INSTANTIATE_TEST_SUITE_P(Lists, NothingToApply,
                         testing::Values(NothingCase{"emptyList", {}}, NothingCase{"onlyBlankImeis",
                                                                                   {{"", "1111-1111", "ANA"},
                                                                                    {"   ", "1111-1111", "BIA"},
                                                                                    {nullptr, "1111-1111", "CAIO"}}}),
                         support::CaseName());

} // namespace
