// With the cloud's index script, the cloud's table of each school's phone
// keys: every run asks for exactly the devices of this school's keys, so a
// device added, edited or deleted in the cloud counts at the next run, and
// the unchanged hour costs a line each way. The table is rewritten only when
// the school's keys change, only where they changed, and whatever happened
// to it behind the program's back the next run is right.

#include "SincroniaFixture.h"
#include "TestPrinting.h"

#include "db/Error.h"
#include "devices/ChavesNaNuvem.h"
#include "text/Normalizacao.h"

#include <QSet>

#include <vector>

namespace {

using devices::ModoDeLeitura;
using sincronia::SincroniaTest;

const QString cnpj = QStringLiteral("12345678000195");
const QString escolaA = QStringLiteral(
    "insert into cadempresa (fantasia, cnpj) values ('ESCOLA A', '12.345.678/0001-95')");

// What the cloud's session saw of one run: the bytes it received and sent,
// and the rows it wrote.
struct NaNuvem {
    devices::ResultadoDaSincronia resultado;
    std::uint64_t recebidos = 0;
    std::uint64_t enviados = 0;
    std::uint64_t escritas = 0;
};

// Stops the run at its n-th check before a write, as a run killed there.
struct Parada {};
class VezQueAcaba : public jobs::Vez {
public:
    explicit VezQueAcaba(int vezes)
        : vezes_(vezes)
    {
    }
    void confirmar() override
    {
        if (--vezes_ < 0)
            throw Parada{};
    }

private:
    int vezes_;
};

class TabelaDasChavesTest : public SincroniaTest {
protected:
    TabelaDasChavesTest()
    {
        const auto [status, saida] = indices();
        EXPECT_EQ(status, 0) << saida.toStdString();
        dbs.local(escolaA);
        twin.local(escolaA);
        // Registered long ago: below the keys every run of the other ways
        // reads again.
        nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values"
                               " ('391', '(91) 91111-2222', 'EVA')"));
        nasDuas(sincronia::outrasEscolas.arg(1500));
    }

    NaNuvem rodar(const db::ConnectionSettings& daNuvem, db::Connection& daEscolaLocal, jobs::Vez& vez)
    {
        db::Connection nuvem;
        nuvem.settings() = daNuvem;
        nuvem.connect();
        NaNuvem visto;
        visto.resultado = devices::Sincronia(daEscolaLocal, nuvem, ano(), andamento, vez).executar();
        const db::ResultSet status = nuvem.query(
            QStringLiteral("show session status where variable_name in ('Bytes_received', 'Bytes_sent',"
                           " 'Handler_write', 'Handler_update', 'Handler_delete')"));
        for (std::size_t r = 0; r < status.rowCount(); ++r) {
            const QString nome = QString::fromUtf8(status.value(r, 0)->toByteArray());
            const std::uint64_t valor = status.value(r, 1)->toByteArray().toULongLong();
            if (nome == QLatin1String("Bytes_received"))
                visto.recebidos = valor;
            else if (nome == QLatin1String("Bytes_sent"))
                visto.enviados = valor;
            else
                visto.escritas += valor;
        }
        return visto;
    }
    NaNuvem rodar(jobs::Vez& vez = jobs::semConcorrencia()) { return rodar(dbs.cloudSettings(), local, vez); }

    // The school's keys as the cloud's table holds them, and as the school's
    // phones give them.
    QStringList chavesNaNuvem(const QString& daEscolaCnpj = cnpj)
    {
        return dbs.cloudRows(QStringLiteral("select chave from peraluz_chaves_das_escolas where cnpj = '%1'"
                                            " order by chave")
                                 .arg(daEscolaCnpj));
    }
    static QStringList chavesDaEscola(support::TestDatabases& escola)
    {
        QSet<QString> chaves;
        for (const QString& telefone :
             escola.localRows(QStringLiteral("select concat_ws('|', telpai, telemppai, telcontatopai, telmae,"
                                             " telampmae, telcontatomae, resp_fone, resp_celular) from cadcliente"
                                             " join cadmatricula using (codcli)"))) {
            for (const QString& um : telefone.split(QLatin1Char('|'))) {
                const QString chave = text::ChaveTelefoneCadastrado(um);
                if (!chave.isEmpty())
                    chaves.insert(chave);
            }
        }
        QStringList lista(chaves.cbegin(), chaves.cend());
        lista.sort();
        return lista;
    }
    void naEscola(const QString& sql)
    {
        dbs.local(sql);
        twin.local(sql);
    }
    void tudoIgual()
    {
        listaInteira();
        ASSERT_EQ(vagas(dbs), vagas(twin));
    }
};

// One change in the cloud between two hourly runs.
struct NaNuvemCase {
    const char* name;
    const char* sql;
};

[[maybe_unused]] void PrintTo(const NaNuvemCase& c, std::ostream* out)
{
    *out << c.name;
}

class MudancaNaNuvem : public TabelaDasChavesTest, public testing::WithParamInterface<NaNuvemCase> {};

TEST_P(MudancaNaNuvem, CountsAtTheNextRunAndTheHourAfterCostsALine)
{
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    nasDuas(QString::fromUtf8(GetParam().sql));
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    // Nothing changed since: one question of a few hundred bytes, a line
    // back, nothing written (the session's start and what the layer asks
    // of the two tables' columns are most of the bytes).
    const NaNuvem hora = rodar();
    EXPECT_EQ(hora.resultado.leitura, ModoDeLeitura::Lembrada);
    EXPECT_LT(hora.recebidos, 3'000u);
    EXPECT_LT(hora.enviados, 3'000u);
    EXPECT_EQ(hora.escritas, 0u);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
}

INSTANTIATE_TEST_SUITE_P(
    TabelaDasChaves, MudancaNaNuvem,
    testing::Values(
        // The phone of a device read long ago corrected in the app's
        // database: it is the family's from the next run on.
        NaNuvemCase{"aDevicesPhoneCorrectedInTheCloud", "update cadaparelho set tel = '5555-0002' where imei = '991'"},
        NaNuvemCase{"anOldDeviceCorrectedToAStudentsPhone",
                    "update cadaparelho set tel = '(91) 5555-0001', imei = '381' where imei = '391'"},
        // A device that shows below the keys already seen (a late commit, a
        // restore of the app's table).
        NaNuvemCase{"aDeviceBelowTheKeysSeen", "delete from cadaparelho where codaparelho = 15;"
                                               " insert into cadaparelho (codaparelho, imei, tel, responsavel)"
                                               " values (15, '393', '5555-0002', 'DANI MAE')"},
        NaNuvemCase{"aKnownDevicesImeiEdited", "update cadaparelho set imei = '371' where imei = '351'"},
        // Of two devices competing for a slot, the other now last by name.
        NaNuvemCase{"aKnownDevicesNameEdited", "update cadaparelho set responsavel = 'AAA' where imei = '354'"},
        NaNuvemCase{"aKnownDeviceDeleted", "delete from cadaparelho where imei = '354'"},
        NaNuvemCase{"aKnownDevicesPhoneEditedAway", "update cadaparelho set tel = '3333-3333' where imei = '353'"}));

TEST_F(TabelaDasChavesTest, TheCloudsKeysAreRewrittenOnlyWhereTheSchoolsKeysChanged)
{
    rodar();
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    ASSERT_FALSE(chavesNaNuvem().isEmpty());
    // A new enrolment, with a phone of a device registered long ago: one
    // row written, the device's IMEI in its slot at once.
    naEscola(QStringLiteral("insert into cadcliente (codcli, cliente, resp_fone) values (5, 'EVA', '91111-2222');"
                            "insert into cadmatricula (codcli, periodoletivo, codturma)"
                            " select 5, periodoletivo, codturma from cadmatricula where codcli = 1"));
    NaNuvem matricula = rodar();
    EXPECT_EQ(matricula.resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    // Each row of the keys also counts in the summary of the school's
    // devices: its line written again (an insert that finds it, and the
    // update) by the script's triggers.
    constexpr std::uint64_t porLinha = 3;
    EXPECT_EQ(matricula.escritas, 1u * porLinha);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    EXPECT_EQ(dbs.localRows(QStringLiteral("select IMEIResponsavel from cadcliente where codcli = 5")),
              QStringList{QStringLiteral("391")});
    // A phone corrected: one row out, one in.
    naEscola(QStringLiteral("update cadcliente set resp_fone = '92222-0000' where codcli = 5"));
    matricula = rodar();
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    EXPECT_EQ(matricula.escritas, 2u * porLinha);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
}

// Whatever happened to the cloud's table behind the program's back, with a
// phone corrected at the school in the same hour.
struct PorFora {
    const char* name;
    const char* sql;
    bool tabelaFica; // the table is still there afterwards
};

[[maybe_unused]] void PrintTo(const PorFora& c, std::ostream* out)
{
    *out << c.name;
}

class ChavesPorFora : public TabelaDasChavesTest, public testing::WithParamInterface<PorFora> {};

TEST_P(ChavesPorFora, TheNextRunIsRight)
{
    rodar();
    rodar();
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    dbs.cloud(QString::fromUtf8(GetParam().sql));
    naEscola(QStringLiteral("update cadcliente set telmae = '91111-2222' where codcli = 4"));
    const NaNuvem depois = rodar();
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    EXPECT_EQ(dbs.localRows(QStringLiteral("select IMEIMae from cadcliente where codcli = 4")),
              QStringList{QStringLiteral("391")});
    if (GetParam().tabelaFica) {
        EXPECT_EQ(depois.resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
        EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
        EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::Lembrada);
    } else {
        EXPECT_NE(depois.resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
        EXPECT_NE(rodar().resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    }
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
}

INSTANTIATE_TEST_SUITE_P(
    TabelaDasChaves, ChavesPorFora,
    testing::Values(PorFora{"emptied", "delete from peraluz_chaves_das_escolas", true},
                    PorFora{"truncated", "truncate table peraluz_chaves_das_escolas", true},
                    PorFora{"oneKeyLost", "delete from peraluz_chaves_das_escolas order by chave limit 1", true},
                    // A key of other schools' devices added under this
                    // school's CNPJ: their devices would be read for nothing.
                    PorFora{"aForeignKeyAdded",
                            "insert into peraluz_chaves_das_escolas (cnpj, chave) values ('12345678000195',"
                            " '70000001')",
                            true},
                    // Without transactions, half a rewrite stays.
                    PorFora{"withoutTransactionsAndHalfGone",
                            "alter table peraluz_chaves_das_escolas engine = MyISAM;"
                            " delete from peraluz_chaves_das_escolas order by chave desc limit 2",
                            true},
                    PorFora{"dropped", "drop table peraluz_chaves_das_escolas", false}));

// The window's hours share one session, which asked for the table's columns
// once: the table dropped in between.
TEST_F(TabelaDasChavesTest, DroppedBetweenTwoHoursOfOneSession)
{
    db::Connection nuvem;
    nuvem.settings() = dbs.cloudSettings();
    nuvem.connect();
    const auto hora = [&] {
        return devices::Sincronia(local, nuvem, ano(), andamento, jobs::semConcorrencia()).executar();
    };
    EXPECT_EQ(hora().leitura, ModoDeLeitura::PelaTabelaDasChaves);
    dbs.cloud(QStringLiteral("drop table peraluz_chaves_das_escolas"));
    nasDuas(QStringLiteral("update cadaparelho set imei = '371' where imei = '351'"));
    EXPECT_NE(hora().leitura, ModoDeLeitura::PelaTabelaDasChaves);
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
}

// A run stopped at each check before a write: after the cloud's keys were
// rewritten and before the question, after some slots, before the memory.
class ParadaNoMeio : public TabelaDasChavesTest, public testing::WithParamInterface<int> {};

TEST_P(ParadaNoMeio, TheNextRunIsRight)
{
    rodar();
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    naEscola(QStringLiteral("update cadcliente set telmae = '91111-2222' where codcli = 4;"
                            "insert into cadcliente (codcli, cliente, resp_fone) values (5, 'FABIO', '5555-0002');"
                            "insert into cadmatricula (codcli, periodoletivo, codturma)"
                            " select 5, periodoletivo, codturma from cadmatricula where codcli = 1"));
    nasDuas(QStringLiteral("update cadaparelho set tel = '5555-0002' where imei = '991'"));
    VezQueAcaba vez(GetParam());
    EXPECT_THROW(rodar(vez), Parada);
    const NaNuvem depois = rodar();
    EXPECT_EQ(depois.resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    EXPECT_EQ(rodar().resultado.leitura, ModoDeLeitura::Lembrada);
}

INSTANTIATE_TEST_SUITE_P(TabelaDasChaves, ParadaNoMeio, testing::Values(0, 1, 2));

// Two schools on one cloud: each one's rows are its own, and a change at one
// leaves the other's alone.
TEST_F(TabelaDasChavesTest, TwoSchoolsKeysStayApart)
{
    support::TestDatabases outra;
    outra.local(
        QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA B', '99.888.777/0001-66');"
                       "insert into cadturmas values (1, '1º ANO B', 'MATUTINO', %1);"
                       "insert into cadcliente (codcli, cliente, telpai) values (1, 'ZE', '(11) 7000-0001'),"
                       " (2, 'LIA', '98765-4321');"
                       "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1), (2, %1, 1)")
            .arg(ano()));
    db::Connection localDaOutra;
    localDaOutra.settings() = outra.localSettings();
    localDaOutra.connect();
    jobs::prepararTabelas(localDaOutra);
    const QString daOutra = QStringLiteral("99888777000166");
    rodar();
    EXPECT_EQ(rodar(dbs.cloudSettings(), localDaOutra, jobs::semConcorrencia()).resultado.leitura,
              ModoDeLeitura::PelaTabelaDasChaves);
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    EXPECT_EQ(chavesNaNuvem(daOutra), chavesDaEscola(outra));
    // Both schools have the key 87654321: each has its row.
    EXPECT_TRUE(chavesNaNuvem(daOutra).contains(QStringLiteral("87654321")));
    naEscola(QStringLiteral("update cadcliente set telpai = '92222-0000' where telpai = '98765-4321'"));
    rodar();
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    EXPECT_EQ(chavesNaNuvem(daOutra), chavesDaEscola(outra));
    EXPECT_EQ(outra.localRows(QStringLiteral("select codcli, IMEIPai from cadcliente order by codcli")),
              (QStringList{QStringLiteral("1|991"), QStringLiteral("2|351")}));
    EXPECT_EQ(rodar(dbs.cloudSettings(), localDaOutra, jobs::semConcorrencia()).resultado.leitura,
              ModoDeLeitura::Lembrada);
}

// With the cloud's per-school users: a school's user writes its own keys and
// no other school's; one listed under another CNPJ than its school's runs
// as without the table.
class UsuarioDaEscola : public TabelaDasChavesTest {
protected:
    UsuarioDaEscola()
    {
        const auto [status, saida] = support::runCloudScript(dbs.cloudSettings(),
                                                             QStringLiteral(PERALUZ_SOURCE_DIR
                                                                            "/packaging/cloud/usuario-por-escola.sql"));
        EXPECT_EQ(status, 0) << saida.toStdString();
    }
    ~UsuarioDaEscola() override
    {
        for (const QString& usuario : usuarios_)
            dbs.admin().execute(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(dbs.admin().literal(usuario)));
    }
    // A user with the rights the script's comments give, listed under `doCnpj`.
    db::ConnectionSettings usuario(const QString& sufixo, const QString& doCnpj)
    {
        const QString nome = dbs.cloudName() + sufixo;
        db::Connection& admin = dbs.admin();
        const QString conta = admin.literal(nome) + QStringLiteral("@'%'");
        admin.execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'senha'").arg(conta));
        usuarios_ << nome;
        for (const char* direito :
             {"SELECT, DELETE ON `%1`.cadaparelho", "SELECT, INSERT, DELETE ON `%1`.peraluz_chaves_das_escolas"}) {
            admin.execute(
                QStringLiteral("GRANT %1 TO %2").arg(QString::fromLatin1(direito).arg(dbs.cloudName()), conta));
        }
        dbs.cloud(QStringLiteral("insert into peraluz_escolas (usuario, cnpj) values (%1, %2)")
                      .arg(admin.literal(nome), admin.literal(doCnpj)));
        db::ConnectionSettings settings = dbs.cloudSettings();
        settings.user = nome;
        settings.password = QStringLiteral("senha");
        return settings;
    }

private:
    QStringList usuarios_;
};

TEST_F(UsuarioDaEscola, WritesItsOwnKeysAndNoOtherSchools)
{
    dbs.cloud(QStringLiteral("insert into peraluz_chaves_das_escolas (cnpj, chave) values ('99888777000166',"
                             " '70000001')"));
    const db::ConnectionSettings daEscola = usuario(QStringLiteral("_a"), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(rodar(daEscola, local, jobs::semConcorrencia()).resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
    ASSERT_NO_FATAL_FAILURE(tudoIgual());
    db::Connection nuvem;
    nuvem.settings() = daEscola;
    for (const char* sql : {"insert into peraluz_chaves_das_escolas (cnpj, chave) values ('99888777000166',"
                            " '12345678')",
                            "delete from peraluz_chaves_das_escolas where cnpj = '99888777000166'",
                            "delete from peraluz_chaves_das_escolas"}) {
        SCOPED_TRACE(sql);
        try {
            nuvem.execute(QString::fromUtf8(sql));
            ADD_FAILURE() << "the server wrote it";
        } catch (const db::Error& erro) {
            EXPECT_EQ(erro.message(), QStringLiteral("Este usuário só grava as linhas do CNPJ da sua escola"));
        }
    }
    EXPECT_EQ(chavesNaNuvem(QStringLiteral("99888777000166")), QStringList{QStringLiteral("70000001")});
    EXPECT_EQ(chavesNaNuvem(), chavesDaEscola(dbs));
}

TEST_F(UsuarioDaEscola, ListedUnderAnotherCnpjRunsAsWithoutTheTable)
{
    const db::ConnectionSettings deOutra = usuario(QStringLiteral("_b"), QStringLiteral("99.888.777/0001-66"));
    for (int hora = 0; hora < 3; ++hora) {
        if (hora == 2)
            nasDuas(QStringLiteral("update cadaparelho set imei = '371' where imei = '351'"));
        EXPECT_NE(rodar(deOutra, local, jobs::semConcorrencia()).resultado.leitura, ModoDeLeitura::PelaTabelaDasChaves);
        ASSERT_NO_FATAL_FAILURE(tudoIgual());
    }
    EXPECT_EQ(chavesNaNuvem(), QStringList());
}

} // namespace
