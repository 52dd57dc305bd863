// Most hours of a national device list, other schools' guardians have
// registered devices since the last run: only those are read (a margin
// above the keys seen is no longer read whole), the slots stay the whole
// list's, and anything else that changed reads every row as before.

#include "SincroniaFixture.h"
#include "TestPrinting.h"

#include <vector>

namespace {

using devices::ModoDeLeitura;
using sincronia::SincroniaTest;

struct Hora {
    QString nuvem; // what changed in the cloud
    ModoDeLeitura leitura;
    std::uint64_t noMaximo; // bytes the cloud sends
};

// Guardians of other schools registering one by one, as the app does (an
// INSERT ... SELECT would leave a gap in the keys after it).
QString registrados(int quantos, const char* ddd)
{
    QStringList linhas;
    for (int i = 1; i <= quantos; ++i)
        linhas << QStringLiteral("('%1%2', '(%1) 7%3', 'NOVO %2')")
                      .arg(QLatin1String(ddd))
                      .arg(i)
                      .arg(i, 7, 10, QLatin1Char('0'));
    return QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ") + linhas.join(QLatin1Char(','));
}

class Novos : public SincroniaTest, public testing::WithParamInterface<bool> {};

TEST_P(Novos, OnlyTheNewDevicesAreRead)
{
    if (GetParam()) {
        ASSERT_EQ(indices().first, 0);
    }
    sincronizar();
    sincronizar();
    // The next key right after the highest, as on a table written row by row.
    nasDuas(QStringLiteral("alter table cadaparelho auto_increment = 1"));
    const Hora horas[] = {
        {QString(), ModoDeLeitura::Lembrada, 5'000},
        // Fifty guardians of other schools registered.
        {registrados(50, "21"), ModoDeLeitura::Novos, 12'000},
        {QString(), ModoDeLeitura::Lembrada, 5'000},
        // More than the margin: the rows that leave it are told apart.
        {registrados(1500, "31"), ModoDeLeitura::Novos, 150'000},
        {QString(), ModoDeLeitura::Lembrada, 5'000},
        // A new device of this school among others: every row.
        {QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('961', '(41) 70000001', 'ZICO'),"
                        " ('395', '5555-0002', 'DANI MAE'), ('962', '(41) 70000002', 'ZECA')"),
         ModoDeLeitura::Parcial, 1'000'000},
        {QString(), ModoDeLeitura::Lembrada, 5'000},
        // A row of the margin edited: every row.
        {QStringLiteral("update cadaparelho set responsavel = 'OUTRO NOME' order by codaparelho desc limit 1"),
         ModoDeLeitura::Parcial, 1'000'000},
        {registrados(3, "51"), ModoDeLeitura::Novos, 8'000},
        {QString(), ModoDeLeitura::Lembrada, 5'000},
    };
    for (const Hora& hora : horas) {
        SCOPED_TRACE(hora.nuvem.left(120).toStdString());
        if (!hora.nuvem.isEmpty())
            nasDuas(hora.nuvem);
        std::uint64_t recebidos = 0;
        EXPECT_EQ(sincronizar(&recebidos).leitura, hora.leitura);
        EXPECT_LT(recebidos, hora.noMaximo);
        listaInteira();
        ASSERT_EQ(vagas(dbs), vagas(twin));
    }
    EXPECT_EQ(vagas(dbs).value(3), QStringLiteral("4|NULL|395|NULL"));
}

// The index script goes through the mariadb command-line client, which the
// Windows tests (under Wine) do not have.
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Sincronia, Novos, testing::Values(false));
#else
INSTANTIATE_TEST_SUITE_P(Sincronia, Novos, testing::Bool(), [](const testing::TestParamInfo<bool>& caso) {
    return caso.param ? "comIndice" : "semIndice";
});
#endif

} // namespace
