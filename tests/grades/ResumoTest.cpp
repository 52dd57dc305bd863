// The summary of each school's grades that the cloud's index script keeps
// (peraluz_notas_resumo and its triggers): an hour whose summary says that
// nothing wrote in the school's rows trusts the record without reading them;
// whatever anyone did to the rows, the triggers or the summary itself, the
// next publication leaves what a publication of every grade leaves, and the
// other programs' writes are never refused.

#include "PublicacaoNoEspelho.h"
#include "ScriptDaNuvem.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Notas.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace {

constexpr int alunos = 6;

using support::colunasDaNota;

const QString script = QStringLiteral(PERALUZ_SOURCE_DIR "/packaging/cloud/indices.sql");

struct Mudanca {
    const char* name;
    // In the cloud, after the first publication; in the school's database,
    // before the second; in the cloud, after the second, then the index
    // script run again (as its administrator would) where `deNovo`.
    const char* nuvemAntes;
    const char* localAntes;
    const char* nuvemDepois;
    bool deNovo;
    // Whether the third publication finds nothing to send.
    bool nada;
};

void PrintTo(const Mudanca& c, std::ostream* out)
{
    *out << c.name;
}

class Resumo : public testing::TestWithParam<Mudanca>, protected support::PublicacaoNoEspelho {
protected:
    Resumo()
        : PublicacaoNoEspelho(alunos)
    {
        daEscolaEm = QStringLiteral("codcli, disciplina, m1");
    }

    void SetUp() override
    {
        ASSERT_EQ(support::runCloudScript(dbs.cloudSettings(), script).first, 0);
        conectar();
    }

    // Statements of another program in the cloud: none may be refused.
    void outroPrograma(const char* comandos)
    {
        if (!*comandos)
            return;
        try {
            dbs.cloud(QString::fromUtf8(comandos));
        } catch (const db::Error& error) {
            FAIL() << error.message().toStdString();
        }
    }

    void mudanca(const Mudanca& c);

    // A school's own cloud user with the rights on the grades and the
    // summary and, where `executar`, on the index script's view of its
    // triggers.
    db::ConnectionSettings usuarioDaEscola(bool executar)
    {
        db::ConnectionSettings settings = dbs.cloudUserWithGrants(
            {QStringLiteral("SELECT, INSERT, DELETE ON notas"), QStringLiteral("SELECT ON peraluz_notas_resumo"),
             QStringLiteral("SELECT ON peraluz_notas_resumo_falhas")});
        if (executar) {
            dbs.admin().execute(QStringLiteral("GRANT SELECT ON `%1`.peraluz_gatilhos_dos_resumos TO %2@'%'")
                                    .arg(dbs.cloudName(), dbs.admin().literal(settings.user)));
        }
        return settings;
    }

    // Where the publications under test go.
    db::Connection* destino = &nuvem;
};

TEST_P(Resumo, TheNextPublicationLeavesWhatAPublicationOfEveryGradeLeaves)
{
    mudanca(GetParam());
}

// The same for a school's own cloud user that may read the index script's
// view of the triggers it does not see.
class ResumoDaEscola : public Resumo {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Resumo::SetUp());
        escola.settings() = usuarioDaEscola(true);
        escola.connect();
        destino = &escola;
    }

    db::Connection escola;
};

TEST_P(ResumoDaEscola, TheNextPublicationLeavesWhatAPublicationOfEveryGradeLeaves)
{
    mudanca(GetParam());
}

void Resumo::mudanca(const Mudanca& c)
{
    publicar(*destino);
    ASSERT_TRUE(publicar(*destino).atualizadas);
    outroPrograma(c.nuvemAntes);
    if (*c.localAntes)
        dbs.local(QString::fromUtf8(c.localAntes));
    publicar(*destino);
    outroPrograma(c.nuvemDepois);
    if (c.deNovo) {
        ASSERT_EQ(support::runCloudScript(dbs.cloudSettings(), script).first, 0);
    }

    const grades::Publicacao::Resultado terceira = publicar(*destino);
    EXPECT_EQ(terceira.atualizadas, c.nada);
    EXPECT_EQ(daEscola(dbs), completa());
    // And the hour after it finds nothing more to send.
    EXPECT_TRUE(publicar(*destino).atualizadas);
    EXPECT_EQ(daEscola(dbs), completa());
}

const char* const umaNota = "update notas set m1 = 1 where cnpj = '01234567000195' and codcli = '2' limit 1";

const Mudanca mudancas[] = {
    Mudanca{"nothing", "", "", "", false, true},
    Mudanca{"anotherSchoolWrites", "", "",
            "insert into notas (cnpj, codcli, disciplina) values ('98765432000110', '2', 'OUTRA');"
            "update notas set m1 = 3 where cnpj = '98765432000110'; delete from notas where cnpj = '98765432000110'",
            false, true},
    Mudanca{"aRowOfTheSchoolInsertedByAnotherProgram", "", "",
            "insert into notas (cnpj, codcli, disciplina) values ('01234567000195', '3', 'INTRUSA')", false, false},
    Mudanca{"aRowInsertedInAnotherFormOfTheCnpj", "", "",
            "insert into notas (cnpj, codcli, disciplina) values (' 1234567000195', '3', 'INTRUSA')", false, true},
    Mudanca{"aRowEdited", "", "", umaNota, false, false},
    Mudanca{"aRowDeleted", "", "", "delete from notas where cnpj = '01234567000195' and codcli = '4' limit 1", false,
            false},
    Mudanca{"aRowMovedToAnotherSchool", "", "",
            "update notas set cnpj = '98765432000110' where cnpj = '01234567000195' and codcli = '5' limit 1", false,
            false},
    Mudanca{"theGradesRestoredFromACopyTakenBefore",
            "create table guarda like notas; insert into guarda (id, fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel,"
            " codcli, cliente, disciplina, m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno,"
            " codperiodo, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal,"
            " DtLimDigPremio, ordemboletim) select id, fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli,"
            " cliente, disciplina, m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno, codperiodo,"
            " DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio,"
            " ordemboletim from notas",
            "update notas set m2 = 9 where codcli = 3", "drop table notas; rename table guarda to notas", true, false},
    Mudanca{"theGradesTruncated", "", "", "truncate table notas", false, false},
    Mudanca{"aTriggerDroppedThenARowEdited", "", "",
            "drop trigger peraluz_notas_edicao; update notas set m1 = 1 where cnpj = '01234567000195' and"
            " codcli = '2' limit 1",
            false, false},
    Mudanca{"aTriggerDroppedARowEditedAndTheScriptRunAgain", "", "",
            "drop trigger peraluz_notas_edicao; update notas set m1 = 1 where cnpj = '01234567000195' and"
            " codcli = '2' limit 1",
            true, false},
    Mudanca{"theSummaryDroppedThenARowEdited", "", "",
            "drop table peraluz_notas_resumo; update notas set m1 = 1 where cnpj = '01234567000195' and"
            " codcli = '2' limit 1",
            false, false},
    Mudanca{"theSummaryDroppedARowEditedAndTheScriptRunAgain", "", "",
            "drop table peraluz_notas_resumo; update notas set m1 = 1 where cnpj = '01234567000195' and"
            " codcli = '2' limit 1",
            true, false},
    Mudanca{"theSummaryEmptiedAfterAnEdit", "", "",
            "update notas set m1 = 1 where cnpj = '01234567000195' and codcli = '2' limit 1;"
            " truncate table peraluz_notas_resumo",
            false, false},
    Mudanca{"anEditWhoseSummaryWriteFailed", "", "",
            "create trigger recusa before update on peraluz_notas_resumo for each row"
            " signal sqlstate '45000' set message_text = 'recusada';"
            "update notas set m1 = 1 where cnpj = '01234567000195' and codcli = '2' limit 1;"
            "drop trigger recusa",
            false, false},
    Mudanca{"theSummaryRestoredFromACopyTakenBefore",
            "create table guarda_resumo as select * from peraluz_notas_resumo",
            "update notas set m2 = 9 where codcli = 3",
            "update notas set m1 = 1 where cnpj = '01234567000195' and codcli = '2' limit 1;"
            " delete from peraluz_notas_resumo; insert into peraluz_notas_resumo select * from guarda_resumo",
            false, false}};

INSTANTIATE_TEST_SUITE_P(Mudancas, Resumo, testing::ValuesIn(mudancas), support::CaseName());
INSTANTIATE_TEST_SUITE_P(Mudancas, ResumoDaEscola, testing::ValuesIn(mudancas), support::CaseName());

// A school's own cloud user, as packaging/cloud/usuario-por-escola.sql
// gives it, with or without the right to read the summary: either way an
// edit by someone else goes back to what the school has.
struct Usuario {
    const char* name;
    bool resumo;
};

class ResumoDoUsuario : public Resumo {};

TEST_F(ResumoDoUsuario, AnEditBySomeoneElseGoesBackForASchoolUserWithOrWithoutTheSummary)
{
    for (const Usuario& usuario : {Usuario{"withTheSummary", true}, Usuario{"withoutTheSummary", false}}) {
        SCOPED_TRACE(usuario.name);
        QStringList direitos{QStringLiteral("SELECT, INSERT, DELETE ON notas")};
        if (usuario.resumo)
            direitos << QStringLiteral("SELECT ON peraluz_notas_resumo")
                     << QStringLiteral("SELECT ON peraluz_notas_resumo_falhas");
        db::Connection escola;
        escola.settings() = dbs.cloudUserWithGrants(direitos);
        escola.connect();
        publicar(escola);
        EXPECT_TRUE(publicar(escola).atualizadas);
        outroPrograma(umaNota);
        EXPECT_FALSE(publicar(escola).atualizadas);
        EXPECT_EQ(daEscola(dbs), completa());
        EXPECT_TRUE(publicar(escola).atualizadas);
    }
}

// The hour's question by the summary (grades::sqlResumo()) asked by a
// school's own cloud user through the index script's view of the triggers:
// the summary's fingerprint, the administrator's own at the same moment,
// the triggers' bodies included (which the server hides from a user who may
// not make triggers); a user who may not read the view is refused it.
TEST_F(ResumoDoUsuario, ASchoolUserTellsTheSummarysFingerprintThroughTheView)
{
    publicar(nuvem);
    const QString cnpj = QStringLiteral("01234567000195");
    db::Connection semView;
    semView.settings() = usuarioDaEscola(false);
    semView.connect();
    db::Connection comView;
    comView.settings() = usuarioDaEscola(true);
    comView.connect();
    const db::ResultSet doAdministrador = nuvem.query(grades::sqlResumo(cnpj));
    ASSERT_TRUE(doAdministrador.value(0, 2));
    EXPECT_EQ(nuvem.query(grades::sqlResumo(cnpj, true)).text(0, 2), doAdministrador.text(0, 2));
    EXPECT_EQ(comView.query(grades::sqlResumo(cnpj, true)).text(0, 2), doAdministrador.text(0, 2));
    EXPECT_THROW(semView.query(grades::sqlResumo(cnpj, true)), db::Error);
    // And its hours after an edit by someone else go back to the school's rows.
    publicar(comView);
    EXPECT_TRUE(publicar(comView).atualizadas);
    outroPrograma(umaNota);
    EXPECT_FALSE(publicar(comView).atualizadas);
    EXPECT_EQ(daEscola(dbs), completa());
    EXPECT_TRUE(publicar(comView).atualizadas);
}

} // namespace
