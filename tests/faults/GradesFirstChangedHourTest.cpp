// The first hour that sends some students after a publication of every row:
// the record of that publication lacks the cloud's fingerprints of the
// students, which this hour fetches with the school's line. With or without
// the cloud's index script, and wherever the line drops, it sends exactly the
// students that changed, and the cloud ends as a publication of every grade
// leaves it.

#include "FaultSupport.h"
#include "PublicacaoNoEspelho.h"
#include "ScriptDaNuvem.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"
#include "relay/TcpProxy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>

namespace {

using namespace faults;

constexpr int alunos = 12;

using support::colunasDaNota;

const QString script = QStringLiteral(PERALUZ_SOURCE_DIR "/packaging/cloud/indices.sql");

struct Hora {
    const char* name;
    bool comScript;
    // Where the line drops in the first changed hour: after so many bytes
    // have gone up to the cloud; none, where it stays. The hour sends about
    // 5.5 KB up; the students' fingerprints are asked for and come back
    // between about 1 KB and 2 KB, so that a cut at 1500 drops the line
    // in the middle of their fetch.
    std::optional<std::size_t> corte;
};

void PrintTo(const Hora& c, std::ostream* out)
{
    *out << c.name;
}

class GradesFirstChangedHour : public testing::TestWithParam<Hora>, protected support::PublicacaoNoEspelho {
protected:
    GradesFirstChangedHour()
        : PublicacaoNoEspelho(alunos)
    {
        nuvem.settings().port = linha.port();
        quickToGiveUp(nuvem.settings(), 5);
    }

    void SetUp() override
    {
        if (GetParam().comScript)
            ASSERT_EQ(support::runCloudScript(dbs.cloudSettings(), script).first, 0);
        conectar();
    }

    std::size_t notasDosAlterados()
    {
        return static_cast<std::size_t>(
            dbs.cloudRows(QStringLiteral("select codcli from notas where cnpj = '01234567000195'"
                                         " and codcli in ('4', '7')"))
                .size());
    }

    support::TcpProxy linha{serverHost(), serverPort()};
};

TEST_P(GradesFirstChangedHour, SendsExactlyTheStudentsThatChanged)
{
    const Hora& c = GetParam();
    const grades::Publicacao::Resultado todas = publicar(nuvem);
    ASSERT_EQ(todas.enviadas, todas.extraidas);
    dbs.local(QStringLiteral("update notas set m2 = 3 where codcli in (4, 7)"));
    const std::size_t alteradas = notasDosAlterados();
    ASSERT_GT(alteradas, 0U);

    bool caiu = false;
    if (c.corte) {
        linha.cutAfter(*c.corte);
        try {
            const grades::Publicacao::Resultado cortada = publicar(nuvem);
            // The line dropped after the commit, or not at all.
            EXPECT_EQ(cortada.enviadas, alteradas);
        } catch (const std::exception&) {
            caiu = true;
        }
        restart(linha);
        patient(nuvem.settings());
        nuvem.settings().port = linha.port();
        if (!nuvem.connected())
            nuvem.connect();
    }
    if (!c.corte || caiu) {
        const grades::Publicacao::Resultado alterada = publicar(nuvem);
        EXPECT_EQ(alterada.enviadas, alteradas);
        EXPECT_EQ(alterada.alunos, 2U);
    }
    EXPECT_EQ(daEscola(dbs), completa());
    // And the hour after it finds nothing more to send.
    EXPECT_TRUE(publicar(nuvem).atualizadas);
    // The next change sends only its student, from the record this hour
    // completed.
    dbs.local(QStringLiteral("update notas set m3 = 2 where codcli = 9"));
    EXPECT_EQ(publicar(nuvem).alunos, 1U);
    EXPECT_EQ(daEscola(dbs), completa());
}

INSTANTIATE_TEST_SUITE_P(
    Horas, GradesFirstChangedHour,
    testing::Values(Hora{"withoutTheScript", false, std::nullopt}, Hora{"withTheScript", true, std::nullopt},
                    Hora{"withoutTheScriptCutAt0", false, 0}, Hora{"withoutTheScriptCutAt300", false, 300},
                    Hora{"withoutTheScriptCutAt900", false, 900}, Hora{"withoutTheScriptCutAt1500", false, 1500},
                    Hora{"withoutTheScriptCutAt2200", false, 2200}, Hora{"withoutTheScriptCutAt3000", false, 3000},
                    Hora{"withoutTheScriptCutAt5000", false, 5000}, Hora{"withTheScriptCutAt600", true, 600},
                    Hora{"withTheScriptCutAt1500", true, 1500}, Hora{"withTheScriptCutAt2500", true, 2500},
                    Hora{"withTheScriptCutAt4000", true, 4000}),
    support::CaseName());

} // namespace
