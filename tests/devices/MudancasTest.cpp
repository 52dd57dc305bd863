// Whatever changed between two hourly runs, at the school or in the cloud,
// the next run leaves the slots one run over the whole list leaves.

#include "SincroniaFixture.h"
#include "TestPrinting.h"

#include <vector>

namespace {

using sincronia::SincroniaTest;

// A device registered long ago: below the keys every run reads again, and
// matching no phone of the school until a step makes it.
const char* const antigo = "insert into cadaparelho (imei, tel, responsavel) values ('391', '(91) 91111-2222', 'EVA')";

// One change between two runs, on both copies: at the school, in the cloud.
struct Passo {
    const char* escola;
    const char* nuvem;
};

struct Mudanca {
    const char* name;
    std::vector<Passo> passos;
};

[[maybe_unused]] void PrintTo(const Mudanca& c, std::ostream* out)
{
    *out << c.name;
}

// With the cloud's index script or without.
class Mudancas : public SincroniaTest, public testing::WithParamInterface<std::tuple<Mudanca, bool>> {};

TEST_P(Mudancas, TheNextRunLeavesTheWholeListsSlots)
{
    const auto& [mudanca, comIndice] = GetParam();
    if (comIndice) {
        ASSERT_EQ(indices().first, 0);
    }
    nasDuas(QString::fromUtf8(antigo));
    nasDuas(sincronia::outrasEscolas.arg(1500));
    // The first run reads everything; the next ones are the hourly ones.
    sincronizar();
    sincronizar();
    listaInteira();
    ASSERT_EQ(vagas(dbs), vagas(twin));
    for (const Passo& passo : mudanca.passos) {
        SCOPED_TRACE(std::string(passo.escola) + " / " + passo.nuvem);
        if (*passo.escola != '\0') {
            dbs.local(QString::fromUtf8(passo.escola));
            twin.local(QString::fromUtf8(passo.escola));
        }
        if (*passo.nuvem != '\0')
            nasDuas(QString::fromUtf8(passo.nuvem));
        sincronizar();
        listaInteira();
        ASSERT_EQ(vagas(dbs), vagas(twin));
    }
}

std::string nomeDaMudanca(const testing::TestParamInfo<std::tuple<Mudanca, bool>>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_comIndice" : "");
}

// The index script goes through the mariadb command-line client, which the
// Windows tests (under Wine) do not have.
#ifdef _WIN32
const auto comESemIndice = testing::Values(false);
#else
const auto comESemIndice = testing::Bool();
#endif

INSTANTIATE_TEST_SUITE_P(
    Sincronia, Mudancas,
    testing::Combine(
        testing::Values(
            // The school's office corrects a guardian's phone: the device the
            // guardian registered long ago is the family's at the next run.
            Mudanca{"aGuardiansPhoneCorrectedAtTheSchool",
                    {{"update cadcliente set telmae = '91111-2222' where codcli = 4", ""}}},
            // A new enrolment whose guardian registered a device long ago.
            Mudanca{"aNewEnrolmentMatchingAnOldDevice",
                    {{"insert into cadcliente (codcli, cliente, resp_fone) values (5, 'EVA', '91111-2222');"
                      "insert into cadmatricula (codcli, periodoletivo, codturma)"
                      " select 5, periodoletivo, codturma from cadmatricula where codcli = 1",
                      ""}}},
            // A phone that stops matching and matches again later, after the
            // device that held its slot was deleted: the one left gets it.
            Mudanca{"aPhoneChangedAwayAndBack",
                    {{"update cadcliente set resp_celular = '3333-3333' where codcli = 3", ""},
                     {"", "delete from cadaparelho where imei = '354'"},
                     {"update cadcliente set resp_celular = '91234-5678' where codcli = 3", ""}}},
            // A phone placeholder corrected to a real number.
            Mudanca{"aPlaceholderReplaced",
                    {{"update cadcliente set telpai = '0000-0000' where codcli = 4", ""},
                     {"update cadcliente set telpai = '(91) 91111-2222' where codcli = 4", ""}}},
            // The device that held a slot deleted: the one before it in the
            // list gets it back, as the whole list gives it.
            Mudanca{"theDeviceHoldingASlotDeleted", {{"", "delete from cadaparelho where imei = '354'"}}},
            // Both at once: the school corrects a phone as the guardian
            // registers a new device for it.
            Mudanca{"aCorrectedPhoneAndANewDevice",
                    {{"update cadcliente set telmae = '92222-3333' where codcli = 3",
                      "insert into cadaparelho (imei, tel, responsavel) values ('392', '92222-3333', 'CAIO MAE')"}}}),
        comESemIndice),
    nomeDaMudanca);

} // namespace
