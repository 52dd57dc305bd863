// The first hour that sends some students after a publication of every row:
// the record of that publication lacks the cloud's fingerprints of the
// students, which this hour fetches with the school's line. With or without
// the cloud's index script, and wherever the line drops, it sends exactly the
// students that changed, and the cloud ends as a publication of every grade
// leaves it.

#include "AndamentoGravado.h"
#include "EscolaDeAlunos.h"
#include "FaultSupport.h"
#include "ScriptDaNuvem.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"
#include "relay/TcpProxy.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cstddef>
#include <optional>
#include <ostream>

namespace {

using namespace faults;

constexpr int alunos = 12;

const char* const colunasDaNota = "fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina,"
                                  " m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno, codperiodo,"
                                  " DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4,"
                                  " DtDigResultadoFinal, DtLimDigPremio, ordemboletim";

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

class GradesFirstChangedHour : public testing::TestWithParam<Hora> {
protected:
    GradesFirstChangedHour()
    {
        year = QDate::currentDate().year();
        support::criarEscolaDeAlunos(dbs, year, alunos);
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        nuvem.settings().port = linha.port();
        quickToGiveUp(nuvem.settings(), 5);
        copia.settings() = espelho.cloudSettings();
    }

    void SetUp() override
    {
        if (GetParam().comScript)
            ASSERT_EQ(support::runCloudScript(dbs.cloudSettings(), script).first, 0);
        local.connect();
        nuvem.connect();
        copia.connect();
    }

    grades::Publicacao::Resultado publicar(db::Connection& destino)
    {
        grades::Publicacao publicacao(local, destino, andamento, jobs::semConcorrencia());
        publicacao.executar(QString::number(year));
        return publicacao.resultado();
    }

    // Every grade published on a cloud of its own, the record left as it was.
    QStringList completa()
    {
        dbs.local(QStringLiteral("create table guarda_nuvem as select * from peraluz_notas_nuvem;"
                                 "create table guarda_alunos as select * from peraluz_notas_alunos"));
        const grades::Publicacao::Resultado resultado = publicar(copia);
        dbs.local(QStringLiteral("delete from peraluz_notas_nuvem; delete from peraluz_notas_alunos;"
                                 "insert into peraluz_notas_nuvem select * from guarda_nuvem;"
                                 "insert into peraluz_notas_alunos select * from guarda_alunos;"
                                 "drop table guarda_nuvem, guarda_alunos"));
        EXPECT_EQ(resultado.enviadas, resultado.extraidas);
        return daEscola(espelho);
    }

    QStringList daEscola(support::TestDatabases& em)
    {
        return em.cloudRows(
            QStringLiteral("select %1 from notas where cnpj = '01234567000195' order by codcli, disciplina")
                .arg(QLatin1String(colunasDaNota)));
    }

    std::size_t notasDosAlterados()
    {
        return static_cast<std::size_t>(
            dbs.cloudRows(QStringLiteral("select codcli from notas where cnpj = '01234567000195'"
                                         " and codcli in ('4', '7')"))
                .size());
    }

    support::TestDatabases dbs;
    support::TestDatabases espelho;
    support::TcpProxy linha{serverHost(), serverPort()};
    db::Connection local;
    db::Connection nuvem;
    db::Connection copia;
    support::AndamentoGravado andamento;
    int year = 0;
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
