// Publication after publication: what the school's database keeps of the
// last one lets the next send only what changed, and the cloud ends every
// hour with exactly the rows a publication of every grade leaves.

#include "PublicacaoNoEspelho.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#ifdef PERALUZ_WITH_RELAY
#include "relay/TcpProxy.h"
#endif

namespace {

constexpr int alunos = 10;

class UltimaPublicacaoTest : public testing::Test, protected support::PublicacaoNoEspelho {
protected:
    UltimaPublicacaoTest()
        : PublicacaoNoEspelho(alunos)
    {
        // Every row a cloud holds of the school, whichever form its CNPJ
        // has there.
        daEscolaOnde = QStringLiteral("cnpj = 1234567000195");
        daEscolaEm = QStringLiteral("codcli, disciplina, cnpj");
        nasNuvens(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'),"
                                 " ('01234567000195', 'ANTIGA')"));
        conectar();
    }

    // The cloud under test, and a copy that every hour gets a publication of
    // every grade, the school's rows found by number: what the cloud would
    // hold if every publication sent everything.
    void nasNuvens(const QString& sql)
    {
        dbs.cloud(sql);
        espelho.cloud(sql);
    }

    // Each of the school's rows with the key the cloud gave it.
    QStringList chaves()
    {
        return dbs.cloudRows(
            QStringLiteral("select id, codcli, disciplina from notas where cnpj = '01234567000195' order by id"));
    }
    QStringList outras()
    {
        return dbs.cloudRows(QStringLiteral("select id, cliente from notas where cnpj = '98765432000110'"));
    }
};

// One hour of the school: what changes before the run, what the run sends,
// and whether it left the rows of the students it did not send untouched.
struct Hora {
    const char* nome;
    const char* naEscola; // statements on the school's database
    const char* naNuvem; // statements on the cloud's
    std::size_t enviadas;
    std::size_t alunos;
    bool atualizadas;
    // How many more rows of the school the cloud holds than a publication
    // of every grade leaves (rows of the school with its CNPJ in another
    // form, left until the daily comparison by number); otherwise the rows
    // are the same.
    qsizetype aMais;
};

const Hora horas[] = {
    {"a primeira publicação envia tudo", "", "", 20, 10, false, 0},
    {"uma hora sem mudança não envia nada", "", "", 0, 0, true, 0},
    {"a nota de um aluno mudou", "update notas set m1 = 9.5 where codcli = 3 and coddisciplina = 1", "", 2, 1, false,
     0},
    {"dois alunos mudaram, um deles saiu da escola",
     "update notas set m2 = 4 where codcli = 5; update cadmatricula set status = 'transferido' where codcli = 7", "", 2,
     1, false, 0},
    {"uma disciplina nova num aluno",
     "insert into caddisciplina values (3, 'Química', 3);"
     " insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values (2, 3, 1, year(now()), 8)",
     "", 3, 1, false, 0},
    {"outro programa gravou uma nota da escola: tudo vai de novo", "",
     "insert into notas (cnpj, cliente) values ('01234567000195', 'INTRUSA')", 19, 9, false, 0},
    {"uma linha da escola com o CNPJ de outra forma fica até a comparação diária", "",
     "insert into notas (cnpj, cliente) values ('001234567000195', 'VARIANTE')", 0, 0, true, 1},
    {"na comparação diária ela sai, e tudo vai de novo",
     "update peraluz_notas_nuvem set verificada_em = verificada_em - interval 2 day", "", 19, 9, false, 0},
    {"depois dela, outra hora sem mudança", "", "", 0, 0, true, 0},
    {"uma vez por dia tudo vai de novo, mesmo sem nada de outra forma",
     "update peraluz_notas_nuvem set verificada_em = verificada_em - interval 2 day", "", 19, 9, false, 0},
    {"metade dos alunos mudou: tudo vai de novo", "update notas set m3 = 1 where codcli <= 6", "", 19, 9, false, 0},
    {"sem o registro, tudo vai de novo", "delete from peraluz_notas_nuvem", "", 19, 9, false, 0},
};

// On a cloud table without transactions, a failure half-way would leave some
// students' rows replaced and others not: there what changed sends every
// row, and only an hour without change sends nothing.
class UltimaPublicacaoPorMotor : public UltimaPublicacaoTest, public testing::WithParamInterface<const char*> {};

TEST_P(UltimaPublicacaoPorMotor, EachHourSendsOnlyWhatChangedAndLeavesWhatAFullPublicationLeaves)
{
    const bool transacional = QLatin1String(GetParam()) == QLatin1String("InnoDB");
    nasNuvens(QStringLiteral("alter table notas engine = %1").arg(QLatin1String(GetParam())));
    for (const Hora& hora : horas) {
        SCOPED_TRACE(hora.nome);
        if (*hora.naEscola)
            dbs.local(QString::fromUtf8(hora.naEscola));
        if (*hora.naNuvem)
            nasNuvens(QString::fromUtf8(hora.naNuvem));
        const QStringList outrasAntes = outras();
        const QStringList chavesAntes = chaves();

        const grades::Publicacao::Resultado resultado = publicar(nuvem);

        if (transacional || hora.enviadas == 0) {
            EXPECT_EQ(resultado.enviadas, hora.enviadas);
            EXPECT_EQ(resultado.alunos, hora.alunos);
        } else {
            EXPECT_EQ(resultado.enviadas, resultado.extraidas);
        }
        EXPECT_EQ(resultado.atualizadas, hora.atualizadas);
        EXPECT_TRUE(resultado.recusadas.empty());
        EXPECT_EQ(outras(), outrasAntes);
        // The students not sent keep their rows as they were, keys and all.
        const QStringList chavesDepois = chaves();
        qsizetype mantidas = 0;
        for (const QString& linha : chavesAntes)
            mantidas += chavesDepois.contains(linha) ? 1 : 0;
        if (resultado.enviadas < resultado.extraidas) {
            EXPECT_EQ(static_cast<std::size_t>(mantidas) + resultado.enviadas,
                      static_cast<std::size_t>(chavesDepois.size()));
        }

        const grades::Publicacao::Resultado completa = publicarTudoNaCopia();
        EXPECT_EQ(completa.enviadas, completa.extraidas);
        EXPECT_EQ(daEscola(dbs).size() - daEscola(espelho).size(), hora.aMais);
        if (hora.aMais == 0) {
            EXPECT_EQ(daEscola(dbs), daEscola(espelho));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, UltimaPublicacaoPorMotor, testing::Values("InnoDB", "MyISAM"));

// Stopped after the changed students' rows were deleted, in the
// transaction: the cloud keeps what it had, and the next hour still sends
// the change.
TEST_F(UltimaPublicacaoTest, AChangeCutShortGoesTheNextHour)
{
    publicar(nuvem);
    dbs.local(QStringLiteral("update notas set m1 = 2 where codcli = 4"));
    const QStringList antes = chaves();
    andamento.eventosVistos = 0;
    andamento.abortarNoEvento = 1;
    EXPECT_THROW(publicar(nuvem), SilentAbort);
    EXPECT_EQ(chaves(), antes);

    andamento.abortarNoEvento = -1;
    const grades::Publicacao::Resultado resultado = publicar(nuvem);
    EXPECT_EQ(resultado.enviadas, 2u);
    publicarTudoNaCopia();
    EXPECT_EQ(daEscola(dbs), daEscola(espelho));
}

// A student with a row the cloud refused goes again every hour, and the
// refusal is told every time; the other students stay as they are.
TEST_F(UltimaPublicacaoTest, AStudentWithARefusedRowGoesEveryHour)
{
    const QString recusa = QStringLiteral("create trigger recusa before insert on notas for each row begin"
                                          " if new.codcli = '6' and new.disciplina = 'Matematica' then"
                                          " signal sqlstate '45000' set message_text = 'recusado'; end if; end");
    dbs.cloudStatement(recusa);
    espelho.cloudStatement(recusa);
    for (std::size_t enviadas : {20u, 2u, 2u}) {
        const grades::Publicacao::Resultado resultado = publicar(nuvem);
        EXPECT_EQ(resultado.enviadas, enviadas);
        ASSERT_EQ(resultado.motivos.size(), 1u);
        EXPECT_EQ(resultado.motivos.front().aluno, QStringLiteral("ALUNO 6"));
        EXPECT_FALSE(resultado.atualizadas);
    }
    publicarTudoNaCopia();
    EXPECT_EQ(daEscola(dbs), daEscola(espelho));
}

// Without rights on the record's tables the publication goes on as if there
// were no record: every hour sends every row.
TEST_F(UltimaPublicacaoTest, AUserWithoutRightsOnTheRecordSendsEverythingEveryHour)
{
    local.disconnect();
    QStringList leitura;
    for (const char* tabela :
         {"cadempresa", "cadparametos", "cadturmas", "caddisciplina", "cadcliente", "cadmatricula", "notas"})
        leitura << QStringLiteral("SELECT ON ") + QLatin1String(tabela);
    local.settings() = dbs.localUserWithGrants(leitura);
    for (int hora = 0; hora < 2; ++hora) {
        const grades::Publicacao::Resultado resultado = publicar(nuvem);
        EXPECT_EQ(resultado.enviadas, 20u);
        EXPECT_FALSE(resultado.atualizadas);
    }
    EXPECT_EQ(dbs.localRows(QStringLiteral("show tables like 'peraluz_notas%'")), QStringList());
}

#ifdef PERALUZ_WITH_RELAY
// The same cloud reached at another address (a relay, another name for its
// machine) is still the cloud the record tells of; another cloud is not.
TEST_F(UltimaPublicacaoTest, TheRecordFollowsTheCloudNotItsAddress)
{
    publicar(nuvem);
    support::TcpProxy relay(nuvem.settings().server.toStdString(), static_cast<unsigned short>(nuvem.settings().port));
    db::Connection outroCaminho;
    outroCaminho.settings() = nuvem.settings();
    outroCaminho.settings().port = relay.port();
    outroCaminho.connect();
    EXPECT_TRUE(publicar(outroCaminho).atualizadas);

    // The copy holds the school's rows as they are, but no record of them.
    publicarTudoNaCopia();
    EXPECT_FALSE(publicar(copia).atualizadas);
}
#endif

} // namespace
