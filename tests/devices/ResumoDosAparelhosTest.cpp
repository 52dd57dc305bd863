// With the cloud's index script, the summary of each school's devices that
// the script's triggers keep: the unchanged hour reads one line of it
// instead of the devices of the school's keys, and whatever happened in the
// cloud (a write by anyone, a TRUNCATE past the triggers, a trigger dropped,
// the summary emptied, restored from an older copy or failing to count) the
// next run is right: anything the summary cannot vouch for is read again.

#include "SincroniaFixture.h"
#include "TestPrinting.h"

#include "db/Error.h"

#include <optional>

namespace {

using devices::ModoDeLeitura;
using sincronia::SincroniaTest;

const QString escolaA = QStringLiteral(
    "insert into cadempresa (fantasia, cnpj) values ('ESCOLA A', '12.345.678/0001-95')");

// What the cloud's session saw of one run: the rows it read.
struct NaNuvem {
    devices::ResultadoDaSincronia resultado;
    std::uint64_t lidas = 0;
};

class ResumoDosAparelhosTest : public SincroniaTest {
protected:
    ResumoDosAparelhosTest()
    {
        const auto [status, saida] = indices();
        EXPECT_EQ(status, 0) << saida.toStdString();
        // Three hundred more students, each with a phone of its own: the
        // devices of the school's keys are some hundred rows to read.
        const QString mais = QStringLiteral(
                                 "insert into cadcliente (codcli, cliente, telpai)"
                                 " select 100 + seq, concat('ALUNO ', seq), concat('(21) 96', lpad(seq, 6, '0'))"
                                 " from seq_1_to_300;"
                                 "insert into cadmatricula (codcli, periodoletivo, codturma)"
                                 " select 100 + seq, %1, 1 from seq_1_to_300")
                                 .arg(ano());
        for (support::TestDatabases* copia : {&dbs, &twin}) {
            copia->local(escolaA);
            copia->local(mais);
        }
        nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel)"
                               " select concat('77', seq), concat('(21) 96', lpad(seq, 6, '0')), concat('PAI ', seq)"
                               " from seq_1_to_300"));
    }

    ~ResumoDosAparelhosTest() override
    {
        if (daEscola_)
            dbs.admin().execute(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(dbs.admin().literal(daEscola_->user)));
    }

    NaNuvem rodar() { return rodar(daEscola_ ? *daEscola_ : dbs.cloudSettings()); }
    NaNuvem rodar(const db::ConnectionSettings& daNuvem)
    {
        db::Connection nuvem;
        nuvem.settings() = daNuvem;
        nuvem.connect();
        NaNuvem visto;
        visto.resultado = devices::Sincronia(local, nuvem, ano(), andamento, jobs::semConcorrencia()).executar();
        const db::ResultSet status = nuvem.query(
            QStringLiteral("select sum(variable_value) from information_schema.session_status"
                           " where variable_name like 'handler\\_read\\_%'"));
        visto.lidas = status.value(0, 0)->toByteArray().toULongLong();
        return visto;
    }

    // The school's own cloud user, made as packaging/cloud/usuario-por-escola.sql
    // says, with the rights on the summary and, where `executar`, on the
    // index script's view of its triggers; rodar() runs as it from then on.
    void soComoAEscola(bool executar)
    {
        const auto [status, saida] = support::runCloudScript(dbs.cloudSettings(),
                                                             QStringLiteral(PERALUZ_SOURCE_DIR
                                                                            "/packaging/cloud/usuario-por-escola.sql"));
        ASSERT_EQ(status, 0) << saida.toStdString();
        const QString nome = dbs.cloudName() + QStringLiteral("_e");
        db::Connection& admin = dbs.admin();
        const QString conta = admin.literal(nome) + QStringLiteral("@'%'");
        admin.execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'senha'").arg(conta));
        QStringList direitos{QStringLiteral("SELECT, DELETE ON `%1`.cadaparelho"),
                             QStringLiteral("SELECT, INSERT, DELETE ON `%1`.peraluz_chaves_das_escolas"),
                             QStringLiteral("SELECT ON `%1`.peraluz_aparelhos_resumo"),
                             QStringLiteral("SELECT ON `%1`.peraluz_aparelhos_resumo_falhas")};
        if (executar)
            direitos << QStringLiteral("SELECT ON `%1`.peraluz_gatilhos_dos_resumos");
        for (const QString& direito : direitos)
            admin.execute(QStringLiteral("GRANT %1 TO %2").arg(direito.arg(dbs.cloudName()), conta));
        dbs.cloud(QStringLiteral("insert into peraluz_escolas (usuario, cnpj) values (%1, '12.345.678/0001-95')")
                      .arg(admin.literal(nome)));
        daEscola_ = dbs.cloudSettings();
        daEscola_->user = nome;
        daEscola_->password = QStringLiteral("senha");
    }

    std::optional<db::ConnectionSettings> daEscola_;

    void tudoIgual()
    {
        listaInteira();
        ASSERT_EQ(vagas(dbs), vagas(twin));
    }
};

const char* const umaEdicao = "update cadaparelho set imei = '371' where imei = '351'";

// The unchanged hour through the join over the school's keys reads each key
// and each of its devices: some 1,550 rows here. The summary's line and
// what the layer asks of the tables' columns, some 250.
constexpr std::uint64_t poucasLinhas = 500;

TEST_F(ResumoDosAparelhosTest, TheUnchangedHourReadsOneLineOfTheSummary)
{
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    for (int hora = 0; hora < 2; ++hora) {
        const NaNuvem semMudanca = rodar();
        EXPECT_EQ(semMudanca.resultado.leitura, ModoDeLeitura::Lembrada);
        EXPECT_LT(semMudanca.lidas, poucasLinhas);
    }
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
}

// What the triggers cost the app's registrations: a device finds the schools
// of its phone key through the index, whatever the number of keys in the
// cloud (some three hundred here).
TEST_F(ResumoDosAparelhosTest, ARegistrationReadsTheSchoolsOfItsKeyAlone)
{
    rodar();
    db::Connection aplicativo;
    aplicativo.settings() = dbs.cloudSettings();
    aplicativo.connect();
    for (const char* sql : {"insert into cadaparelho (imei, tel, responsavel) values ('395', '(21) 96000007', 'NOVO')",
                            "update cadaparelho set tel = '(21) 96000008' where codaparelho = last_insert_id()",
                            "delete from cadaparelho where codaparelho = last_insert_id()"}) {
        SCOPED_TRACE(sql);
        aplicativo.execute(QStringLiteral("flush status"));
        aplicativo.execute(QString::fromUtf8(sql));
        const db::ResultSet lidas = aplicativo.query(
            QStringLiteral("select sum(variable_value) from information_schema.session_status"
                           " where variable_name like 'handler\\_read\\_%'"));
        // The device table's own rows are read by the update and the delete.
        EXPECT_LT(lidas.value(0, 0)->toByteArray().toULongLong(), 100u);
    }
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from peraluz_aparelhos_resumo_falhas")),
              QStringList{QStringLiteral("0")});
}

// A school's own cloud user (packaging/cloud/usuario-por-escola.sql), even
// with the right to read the summary, does not see the triggers (the server
// shows them only to who may make them): without the right to read the index
// script's view of them, its hours ask for the digest, and are right.
TEST_F(ResumoDosAparelhosTest, ASchoolsOwnUserAsksForTheDigest)
{
    ASSERT_NO_FATAL_FAILURE(soComoAEscola(false));
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::Lembrada);
    nasDuas(QString::fromUtf8(umaEdicao));
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::Lembrada);
}

// The same user with the right to read the index script's view of its
// triggers: its unchanged hour reads one line of the summary, as the cloud's
// administrator's does.
TEST_F(ResumoDosAparelhosTest, ASchoolsOwnUserWithTheViewReadsOneLineOfTheSummary)
{
    ASSERT_NO_FATAL_FAILURE(soComoAEscola(true));
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    for (int hora = 0; hora < 2; ++hora) {
        const NaNuvem semMudanca = rodar();
        EXPECT_EQ(semMudanca.resultado.leitura, ModoDeLeitura::Lembrada);
        EXPECT_LT(semMudanca.lidas, poucasLinhas);
    }
    nasDuas(QString::fromUtf8(umaEdicao));
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    EXPECT_LT(rodar().lidas, poucasLinhas);
}

// A school's user may read the view, never change it: what it tells stays
// what the server tells the administrator.
TEST_F(ResumoDosAparelhosTest, ASchoolsOwnUserCannotReplaceTheView)
{
    ASSERT_NO_FATAL_FAILURE(soComoAEscola(true));
    db::Connection escola;
    escola.settings() = *daEscola_;
    escola.connect();
    const QString gatilhos = QStringLiteral(
        "select count(*), md5(group_concat(trigger_name, event_object_table, created, action_statement"
        " order by trigger_name)) from peraluz_gatilhos_dos_resumos");
    const QStringList doAdministrador = dbs.cloudRows(gatilhos);
    // The index script's eleven triggers and the per-school script's nine.
    ASSERT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from peraluz_gatilhos_dos_resumos")),
              QStringList{QStringLiteral("20")});
    for (const char* sql :
         {"drop view peraluz_gatilhos_dos_resumos",
          "create or replace view peraluz_gatilhos_dos_resumos as select 'forjado' trigger_name",
          "alter view peraluz_gatilhos_dos_resumos as select 'forjado' trigger_name",
          "rename table peraluz_gatilhos_dos_resumos to outra", "create view peraluz_outra as select 1"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(escola.execute(QString::fromUtf8(sql)), db::Error);
    }
    const db::ResultSet daEscola = escola.query(gatilhos);
    EXPECT_EQ(daEscola.text(0, 0) + QLatin1Char('|') + daEscola.text(0, 1), doAdministrador.front());
    EXPECT_EQ(dbs.cloudRows(gatilhos), doAdministrador);
}

// One thing done in the cloud between two hourly runs: `antes` and `depois`
// in the cloud under test alone, around `mudanca`, a change to the school's
// devices made in both clouds.
struct PorFora {
    const char* name;
    const char* antes;
    const char* mudanca;
    const char* depois;
    // The summary is trusted again after one reading. A school's line
    // deleted comes back only with its next write of devices or keys: until
    // then every hour asks for the digest.
    bool resumoVolta;
};

[[maybe_unused]] void PrintTo(const PorFora& c, std::ostream* out)
{
    *out << c.name;
}

class ResumoPorFora : public ResumoDosAparelhosTest, public testing::WithParamInterface<PorFora> {
protected:
    void porFora(const PorFora& c)
    {
        rodar();
        ASSERT_EQ(rodar().resultado.leitura, ModoDeLeitura::Lembrada);
        ASSERT_NO_FATAL_FAILURE(tudoIgual());
        if (*c.antes)
            dbs.cloud(QString::fromUtf8(c.antes));
        nasDuas(QString::fromUtf8(c.mudanca));
        if (*c.depois)
            dbs.cloud(QString::fromUtf8(c.depois));
        EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
        ASSERT_NO_FATAL_FAILURE(tudoIgual());
        const NaNuvem depois = rodar();
        EXPECT_EQ(depois.resultado.leitura, ModoDeLeitura::Lembrada);
        if (c.resumoVolta) {
            EXPECT_LT(rodar().lidas, poucasLinhas);
        }
        ASSERT_NO_FATAL_FAILURE(tudoIgual());
    }
};

TEST_P(ResumoPorFora, TheNextRunReadsTheDevicesAgain)
{
    porFora(GetParam());
}

// The same for a school's own cloud user with the right to read the index
// script's view of its triggers.
class ResumoPorForaDaEscola : public ResumoPorFora {};

TEST_P(ResumoPorForaDaEscola, TheNextRunReadsTheDevicesAgain)
{
    ASSERT_NO_FATAL_FAILURE(soComoAEscola(true));
    porFora(GetParam());
}

const PorFora mudancasPorFora[] = {
    PorFora{"aDeviceEdited", "", umaEdicao, "", true},
    PorFora{"aDeviceInserted", "",
            "insert into cadaparelho (imei, tel, responsavel) values ('395', '(21) 96000007', 'ZZ NOVO')", "", true},
    PorFora{"aDeviceDeleted", "", "delete from cadaparelho where imei = '7750'", "", true},
    PorFora{"manyDevicesDeletedAtOnce", "", "delete from cadaparelho where imei like '77%'", "", true},
    // Past the triggers: the school's devices gone, the others put
    // back (a restore of the other schools' rows).
    PorFora{"theDeviceTableTruncated", "", "truncate table cadaparelho", "", true},
    PorFora{"theDeviceTableTruncatedAndTheOthersPutBack", "",
            "create table guarda as select codaparelho, imei, tel, responsavel, dtcadastro from cadaparelho"
            " where imei like '99%';"
            " truncate table cadaparelho;"
            " insert into cadaparelho (codaparelho, imei, tel, responsavel, dtcadastro)"
            " select codaparelho, imei, tel, responsavel, dtcadastro from guarda; drop table guarda",
            "", true},
    // The table made again from a copy, edited: its triggers gone with
    // the old one.
    PorFora{"theDeviceTableRestored", "",
            "create table nova like cadaparelho;"
            " insert into nova (codaparelho, imei, tel, responsavel, dtcadastro)"
            " select codaparelho, if(imei = '351', '371', imei), tel, responsavel, dtcadastro from cadaparelho;"
            " rename table cadaparelho to velha, nova to cadaparelho; drop table velha",
            "", false},
    PorFora{"aTriggerDroppedThenAnEdit", "drop trigger peraluz_aparelhos_edicao", umaEdicao, "", false},
    PorFora{"theSummaryEmptied", "", umaEdicao, "delete from peraluz_aparelhos_resumo", false},
    PorFora{"theSummaryTruncated", "", umaEdicao, "truncate table peraluz_aparelhos_resumo", false},
    PorFora{"theSummaryRestoredFromAnOlderCopy", "create table guarda as select * from peraluz_aparelhos_resumo",
            umaEdicao,
            "delete from peraluz_aparelhos_resumo; insert into peraluz_aparelhos_resumo select * from guarda;"
            " drop table guarda",
            true},
    PorFora{"theSummaryMadeAgainFromAnOlderCopy", "create table guarda as select * from peraluz_aparelhos_resumo",
            umaEdicao,
            "drop table peraluz_aparelhos_resumo; create table peraluz_aparelhos_resumo as select * from guarda;"
            " drop table guarda",
            false},
    PorFora{"anEditWhoseSummaryWriteFailed",
            "create trigger recusa before update on peraluz_aparelhos_resumo for each row"
            " signal sqlstate '45000' set message_text = 'recusada'",
            umaEdicao, "drop trigger recusa", true},
    // The school's rows of the keys emptied past their triggers: a new
    // device of one of its keys does not count in its summary.
    PorFora{"theKeysTruncatedThenADevice", "truncate table peraluz_chaves_das_escolas",
            "insert into cadaparelho (imei, tel, responsavel) values ('395', '(21) 96000007', 'ZZ NOVO')", "", true}};

INSTANTIATE_TEST_SUITE_P(ResumoDosAparelhos, ResumoPorFora, testing::ValuesIn(mudancasPorFora), support::CaseName());
INSTANTIATE_TEST_SUITE_P(ResumoDosAparelhos, ResumoPorForaDaEscola, testing::ValuesIn(mudancasPorFora),
                         support::CaseName());

} // namespace
