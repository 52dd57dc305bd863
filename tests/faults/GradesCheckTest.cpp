// The hourly check of the grades against the record of the last publication:
// whatever changed in the cloud, or in the record, behind the program's back,
// the next publication leaves what a publication of every grade leaves.

#include "HeldRow.h"
#include "PublicacaoNoEspelho.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "grades/Publicacao.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <unordered_map>

namespace {

constexpr int alunos = 10;

using support::colunasDaNota;

class GradesCheck : public testing::Test, protected support::PublicacaoNoEspelho {
protected:
    GradesCheck()
        : PublicacaoNoEspelho(alunos)
    {
        daEscolaOnde = QStringLiteral("cnpj = 1234567000195");
        conectar();
    }
};

// A column of the cloud too short for what the school sends, on a cloud that
// stores what fits with a warning, and then mended: the value it cut goes
// again, whole.
struct Coluna {
    const char* name;
    const char* curta;
    const char* consertada;
};

const Coluna colunas[] = {
    {"ShortThenWidened", "alter table notas modify cliente varchar(5)",
     "alter table notas modify cliente varchar(100)"},
    {"ShortLatin1ThenConverted", "alter table notas modify disciplina varchar(4) character set latin1",
     "alter table notas modify disciplina varchar(80) character set utf8mb4"},
};

class GradesCheckColumns : public GradesCheck, public testing::WithParamInterface<Coluna> {};

TEST_P(GradesCheckColumns, AValueTheCloudCutGoesWholeOnceItsColumnIsMended)
{
    dbs.cloud(QString::fromUtf8(GetParam().curta));
    // Whatever the server's own mode, this cloud cuts rather than refuses.
    nuvem.execute(QStringLiteral("set session sql_mode = ''"));
    publicar(nuvem);
    ASSERT_NE(daEscola(dbs), completa());
    dbs.cloud(QString::fromUtf8(GetParam().consertada));

    const grades::Publicacao::Resultado resultado = publicar(nuvem);
    EXPECT_EQ(resultado.enviadas, resultado.extraidas);
    EXPECT_EQ(daEscola(dbs), completa());
    // And the hour after, nothing.
    EXPECT_TRUE(publicar(nuvem).atualizadas);
}

INSTANTIATE_TEST_SUITE_P(Colunas, GradesCheckColumns, testing::ValuesIn(colunas), support::CaseName());

std::uint32_t crc32(const QByteArray& bytes)
{
    static const std::array<std::uint32_t, 256> tabela = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = tabela[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Two edits in the cloud, each a name made longer, chosen so that the sum of
// the rows' CRC32 stays what it was.
TEST_F(GradesCheck, TwoEditsThatKeepTheSumOfCrc32AreSeen)
{
    publicar(nuvem);
    QStringList quotes;
    for (const QString& coluna : QString::fromLatin1(colunasDaNota).split(QLatin1Char(',')))
        quotes << QStringLiteral("quote(%1)").arg(coluna.trimmed());
    const QString linha = QStringLiteral("concat_ws(',', %1)").arg(quotes.join(QStringLiteral(", ")));
    const auto texto = [&](int codcli) {
        return QByteArray::fromHex(
            dbs.cloudRows(QStringLiteral("select hex(%1) from notas where cnpj = '01234567000195' and codcli = '%2'"
                                         " and disciplina = 'Fisica'")
                              .arg(linha)
                              .arg(codcli))
                .value(0)
                .toLatin1());
    };
    const QByteArray a = texto(1);
    const QByteArray b = texto(2);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const auto com = [](const QByteArray& linhaInteira, int codcli, const QByteArray& sufixo) {
        QByteArray editada = linhaInteira;
        const QByteArray nome = "'ALUNO " + QByteArray::number(codcli) + "'";
        return editada.replace(nome, "'ALUNO " + QByteArray::number(codcli) + sufixo + "'");
    };
    const QByteArray letras = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<QByteArray> sufixos;
    for (const char x : letras)
        for (const char y : letras)
            for (const char z : letras)
                sufixos.push_back(QByteArray{} + x + y + z);
    const std::uint64_t alvo = std::uint64_t{crc32(a)} + crc32(b);
    std::unordered_map<std::uint32_t, std::size_t> deA;
    for (std::size_t i = 0; i < sufixos.size(); ++i)
        deA.emplace(crc32(com(a, 1, sufixos[i])), i);
    QByteArray sufixoA;
    QByteArray sufixoB;
    for (std::size_t j = 0; j < sufixos.size() && sufixoA.isEmpty(); ++j) {
        const std::uint64_t crcB = crc32(com(b, 2, sufixos[j]));
        if (crcB > alvo || alvo - crcB > 0xFFFFFFFFu)
            continue;
        if (const auto achado = deA.find(static_cast<std::uint32_t>(alvo - crcB)); achado != deA.end()) {
            sufixoA = sufixos[achado->second];
            sufixoB = sufixos[j];
        }
    }
    ASSERT_FALSE(sufixoA.isEmpty());
    const QString soma =
        QStringLiteral("select count(*), sum(crc32(%1)) from notas where cnpj = '01234567000195'").arg(linha);
    const QStringList antes = dbs.cloudRows(soma);
    dbs.cloud(QStringLiteral("update notas set cliente = 'ALUNO 1%1' where codcli = '1' and disciplina = 'Fisica';"
                             "update notas set cliente = 'ALUNO 2%2' where codcli = '2' and disciplina = 'Fisica'")
                  .arg(QString::fromLatin1(sufixoA), QString::fromLatin1(sufixoB)));
    ASSERT_EQ(dbs.cloudRows(soma), antes);

    publicar(nuvem);
    EXPECT_EQ(daEscola(dbs), completa());
}

// The school's database restored in part: the students' record from one
// publication, the school's line from a later one. Each agrees with the cloud
// on its own; together they tell of rows the cloud does not have.
TEST_F(GradesCheck, ARecordRestoredInPartIsNotTrusted)
{
    publicar(nuvem);
    dbs.local(QStringLiteral("update notas set m2 = 9 where codcli = 3"));
    publicar(nuvem);
    dbs.local(QStringLiteral("create table copia_alunos as select * from peraluz_notas_alunos;"
                             "update notas set m2 = 6 where codcli = 3"));
    publicar(nuvem);
    dbs.local(QStringLiteral("delete from peraluz_notas_alunos;"
                             "insert into peraluz_notas_alunos select * from copia_alunos;"
                             "drop table copia_alunos;"
                             "update notas set m2 = 9 where codcli = 3"));

    publicar(nuvem);
    EXPECT_EQ(daEscola(dbs), completa());
}

// Once a day every grade goes, whatever the check says: a bound on what
// nobody foresaw.
TEST_F(GradesCheck, OnceADayEveryGradeGoes)
{
    publicar(nuvem);
    EXPECT_TRUE(publicar(nuvem).atualizadas);
    dbs.local(QStringLiteral("update peraluz_notas_nuvem set verificada_em = verificada_em - interval 25 hour"));
    const grades::Publicacao::Resultado diaria = publicar(nuvem);
    EXPECT_FALSE(diaria.atualizadas);
    EXPECT_EQ(diaria.enviadas, diaria.extraidas);
    EXPECT_TRUE(publicar(nuvem).atualizadas);
}

// A check recorded by a clock that ran ahead (or one moved back since) is
// not today's: the daily send waits no longer than a day for it.
TEST_F(GradesCheck, ACheckDatedAheadOfTheClockIsNotToday)
{
    publicar(nuvem);
    dbs.local(QStringLiteral("update peraluz_notas_nuvem set verificada_em = verificada_em + interval 3 day"));
    const grades::Publicacao::Resultado diaria = publicar(nuvem);
    EXPECT_FALSE(diaria.atualizadas);
    EXPECT_EQ(diaria.enviadas, diaria.extraidas);
    EXPECT_TRUE(publicar(nuvem).atualizadas);
}

// Another session edits a row of a student the publication keeps, while the
// publication is writing: whether the publication then fails or commits, the
// next hour leaves what a publication of every grade leaves.
TEST_F(GradesCheck, AWriteOfAnotherSessionDuringThePublicationNeverBecomesTheBaseline)
{
    publicar(nuvem);
    dbs.local(QStringLiteral("update notas set m2 = 3 where codcli = 4"));
    support::HeldRow held(dbs, false);
    dbs.cloudStatement(QStringLiteral("create trigger lento before insert on notas for each row begin"
                                      " if new.codcli = '4' then %1; end if; end")
                           .arg(support::HeldRow::waitForIt));
    // By its key, so that it waits for none of the rows the publication holds.
    const QString linha =
        dbs.cloudRows(QStringLiteral("select id from notas where cnpj = '01234567000195' and codcli = '8' limit 1"))
            .value(0);
    ASSERT_FALSE(linha.isEmpty());
    bool escreveu = false;
    std::thread outra([&] {
        if (held.waitedFor()) {
            dbs.cloud(QStringLiteral("update notas set m3 = 1 where id = %1").arg(linha));
            escreveu = true;
        }
        held.release();
    });
    try {
        publicar(nuvem);
    } catch (const std::exception&) {
        // The check may refuse to commit: the cloud keeps what it had.
    }
    outra.join();
    ASSERT_TRUE(escreveu);
    dbs.cloudStatement(QStringLiteral("drop trigger lento"));

    publicar(nuvem);
    EXPECT_EQ(daEscola(dbs), completa());
}

// A school whose record is of the kind that kept sums: the upgrade discards
// it, the next publication sends every row, and the one after nothing.
TEST_F(GradesCheck, ARecordOfTheOldKindIsDiscardedByTheUpgrade)
{
    dbs.local(QStringLiteral(
        "create table peraluz_notas_nuvem (id tinyint unsigned not null primary key, nuvem varchar(255) not null,"
        " cnpj varchar(64) not null, linhas bigint unsigned not null, soma bigint unsigned not null,"
        " verificada_em datetime not null, publicada_em datetime not null) default charset=utf8mb4;"
        "create table peraluz_notas_alunos (codcli varchar(190) not null primary key, linhas bigint unsigned not null,"
        " impressao char(32) null) default charset=utf8mb4 collate utf8mb4_bin;"
        "create table peraluz_versao (versao int not null); insert into peraluz_versao values (1)"));
    jobs::prepararTabelas(local);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select versao from peraluz_versao")),
              QStringList{QString::number(jobs::versaoDasTabelas())});

    const grades::Publicacao::Resultado primeira = publicar(nuvem);
    EXPECT_EQ(primeira.enviadas, primeira.extraidas);
    EXPECT_TRUE(publicar(nuvem).atualizadas);
    EXPECT_EQ(daEscola(dbs), completa());
}

} // namespace
