// The run without a window reads the cloud's device list whole once a day
// and, in between, this school's devices and the new ones: its slots are
// those the whole list gives, and with no new device it hears almost
// nothing from the cloud.

#include "SincroniaFixture.h"
#include "TestPrinting.h"

namespace {

using devices::ModoDeLeitura;
using sincronia::SincroniaTest;

// Hour after hour, devices arrive, one of this school's is edited and one
// is deleted: each run leaves the slots the whole list leaves.
TEST_F(SincroniaTest, EachRunLeavesTheSlotsOfTheWholeList)
{
    struct Hora {
        const char* mudanca; // in both clouds, before the runs
        ModoDeLeitura leitura;
    };
    const Hora horas[] = {
        {"", ModoDeLeitura::Completa},
        {"", ModoDeLeitura::Parcial},
        {"", ModoDeLeitura::Lembrada},
        // New devices, for this school and for others.
        {"insert into cadaparelho (imei, tel, responsavel) values ('361', '3222-0000', 'BIANCA'),"
         " ('362', '70000001', 'ZECA')",
         ModoDeLeitura::Parcial},
        // One of this school's devices gets another IMEI, another its
        // name, and the order of equal names changes.
        {"update cadaparelho set imei = '371' where imei = '351'", ModoDeLeitura::Parcial},
        {"update cadaparelho set responsavel = 'CAI' where imei = '354'", ModoDeLeitura::Parcial},
        // A device of this school without IMEI gets one.
        {"update cadaparelho set imei = '381' where tel = '5555-0001'", ModoDeLeitura::Parcial},
        // A device of this school deleted: its slot keeps the IMEI, as the
        // whole list leaves it.
        {"delete from cadaparelho where imei = '361'", ModoDeLeitura::Parcial},
        {"", ModoDeLeitura::Lembrada},
    };
    for (const Hora& hora : horas) {
        SCOPED_TRACE(hora.mudanca);
        if (*hora.mudanca != '\0')
            nasDuas(QString::fromUtf8(hora.mudanca));
        EXPECT_EQ(sincronizar().leitura, hora.leitura);
        listaInteira();
        ASSERT_EQ(vagas(dbs), vagas(twin));
    }
    // The changes reached the slots.
    EXPECT_EQ(vagas(dbs).value(0), QStringLiteral("1|371|NULL|NULL"));
    EXPECT_EQ(vagas(dbs).value(3), QStringLiteral("4|381|NULL|NULL"));
}

// A device read before that comes to match this school's phones waits for
// the next full reading, which leaves the whole list's slots.
TEST_F(SincroniaTest, ADeviceEditedToMatchWaitsForTheDailyFullReading)
{
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    nasDuas(QStringLiteral("update cadaparelho set tel = '5555-0002' where imei = '991'"
                           " order by codaparelho limit 1"));
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    listaInteira();
    EXPECT_EQ(vagas(dbs).value(3), QStringLiteral("4|NULL|NULL|NULL"));
    EXPECT_EQ(vagas(twin).value(3), QStringLiteral("4|NULL|991|NULL"));

    vencerLeituraCompleta();
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    EXPECT_EQ(vagas(dbs), vagas(twin));
}

// Two devices of the same name for the same slot: the whole list gives them
// in no order of its own (the server's sort keeps no order among equal
// names, and it changes with the rows around them), and the last one stays.
// The full reading takes the server's order, as the window does; the runs
// in between keep it, and put a later registration last.
TEST_F(SincroniaTest, EqualNamesForOneSlot)
{
    nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('356', '3222-0000', 'BIA'),"
                           " ('357', '3222-0000', 'BIA'), ('358', '3222-0000', 'BIA'), ('359', '3222-0000', 'BIA')"));
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    listaInteira();
    const QStringList completa = vagas(twin);
    EXPECT_EQ(vagas(dbs), completa);
    // The runs in between keep the order the full reading had.
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    EXPECT_EQ(vagas(dbs), completa);
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Lembrada);
    EXPECT_EQ(vagas(dbs), completa);
    // A new device of the same name comes after them.
    nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('360', '3222-0000', 'BIA')"));
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    EXPECT_EQ(vagas(dbs).value(1), QStringLiteral("2|NULL|360|NULL"));
}

// A registration whose insert took its key before another's and committed
// after it, and after a run that saw the other: the margin below the
// highest key seen reads it.
TEST_F(SincroniaTest, ADeviceCommittedAfterAHigherKeyIsStillRead)
{
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    db::Connection lenta;
    lenta.settings() = dbs.cloudSettings();
    lenta.begin(db::Connection::Isolation::RepeatableRead);
    lenta.execute(
        QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('421', '98765-4321', 'ANA MARIA')"));
    dbs.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('422', '70000002', 'ZECA')"));
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    EXPECT_EQ(vagas(dbs).value(0), QStringLiteral("1|351|NULL|NULL"));
    lenta.commit();
    twin.cloud(
        QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('421', '98765-4321', 'ANA MARIA'),"
                       " ('422', '70000002', 'ZECA')"));
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
    EXPECT_EQ(vagas(dbs).value(0), QStringLiteral("1|421|NULL|NULL"));
}

// What the cloud sends: the whole list on the first run, the rows of this
// school and the margin on the next, and one line when nothing changed.
TEST_F(SincroniaTest, WithNoNewDeviceTheCloudSendsOneLine)
{
    std::uint64_t completa = 0;
    std::uint64_t parcial = 0;
    std::uint64_t lembrada = 0;
    EXPECT_EQ(sincronizar(&completa).leitura, ModoDeLeitura::Completa);
    EXPECT_EQ(sincronizar(&parcial).leitura, ModoDeLeitura::Parcial);
    EXPECT_EQ(sincronizar(&lembrada).leitura, ModoDeLeitura::Lembrada);
    EXPECT_GT(completa, 3000u * 20);
    // The margin: a thousand rows at most, besides this school's.
    EXPECT_LT(parcial, completa / 2);
    EXPECT_LT(lembrada, 10'000u);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
}

// What forces a full reading again: a day since the last, no memory, a
// table emptied under the keys seen, another cloud.
struct Forcada {
    const char* nome;
    const char* local;
    const char* nuvem;
};

void PrintTo(const Forcada& c, std::ostream* out)
{
    *out << c.nome;
}

class ForcaLeituraCompleta : public SincroniaTest, public testing::WithParamInterface<Forcada> {};

TEST_P(ForcaLeituraCompleta, ReadsTheWholeListAgain)
{
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    listaInteira();
    if (*GetParam().local != '\0')
        dbs.local(QString::fromUtf8(GetParam().local));
    if (*GetParam().nuvem != '\0')
        nasDuas(QString::fromUtf8(GetParam().nuvem));
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
    EXPECT_NE(sincronizar().leitura, ModoDeLeitura::Completa);
}

INSTANTIATE_TEST_SUITE_P(
    Sincronia, ForcaLeituraCompleta,
    testing::Values(
        Forcada{"aDayLater", "update peraluz_aparelhos_nuvem set completa_em = completa_em - interval 2 day", ""},
        Forcada{"firstRun", "delete from peraluz_aparelhos_nuvem", ""},
        Forcada{"clockBack", "update peraluz_aparelhos_nuvem set completa_em = completa_em + interval 2 day", ""},
        Forcada{"anotherCloud", "update peraluz_aparelhos_nuvem set nuvem = 'outra'", ""},
        // The program's memory emptied or restored in part: what is left
        // does not agree with itself.
        Forcada{"devicesSeenEmptied", "delete from peraluz_aparelhos_vistos", ""},
        Forcada{"oneDeviceSeenLost", "delete from peraluz_aparelhos_vistos order by posicao desc limit 1", ""},
        // Restored from an older copy alone: as many devices of each key,
        // but not the same ones.
        Forcada{"devicesSeenFromAnOlderCopy",
                "update peraluz_aparelhos_vistos set imei = concat('9', ifnull(imei, '')) order by posicao limit 1",
                ""},
        Forcada{"tableRecreated", "",
                "delete from cadaparelho; alter table cadaparelho auto_increment = 1;"
                "insert into cadaparelho (imei, tel, responsavel) values ('391', '98765-4321', 'NOVO')"}),
    [](const testing::TestParamInfo<Forcada>& caso) { return std::string(caso.param.nome); });

// The devices remembered are those of one school year's phones: a run for
// another year reads the whole list, and so does the next one for this year.
TEST_F(SincroniaTest, AnotherSchoolYearReadsTheWholeList)
{
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Parcial);
    EXPECT_EQ(sincronizar(nullptr, QString::number(QDate::currentDate().year() - 1)).leitura, ModoDeLeitura::Completa);
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
}

// A run stopped or refused after writing the slots and before writing what
// it read, with the program's tables transactional or not: the next run
// still leaves the whole list's slots.
class StoppedBeforeItsMemory : public SincroniaTest, public testing::WithParamInterface<const char*> {};

TEST_P(StoppedBeforeItsMemory, TheNextRunIsRight)
{
    // The first run makes the memory's tables; they get the engine here.
    EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
    dbs.local(QStringLiteral("alter table peraluz_aparelhos_nuvem engine = %1;"
                             "alter table peraluz_aparelhos_vistos engine = %1")
                  .arg(QLatin1String(GetParam())));
    nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('401', '3222-0000', 'BIANCA')"));

    // Refused while it writes what it read: the slots are written, and the
    // run goes on without its memory (the previous one, or none).
    dbs.local(QStringLiteral("create trigger recusa before insert on peraluz_aparelhos_vistos for each row"
                             " signal sqlstate '45000' set message_text = 'recusado'"));
    EXPECT_NO_THROW(sincronizar());
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
    dbs.local(QStringLiteral("drop trigger recusa"));
    // The next run sees a new device edited, and one it read long ago.
    nasDuas(QStringLiteral("update cadaparelho set imei = '402' where imei = '401';"
                           "update cadaparelho set imei = '3512' where imei = '351'"));
    EXPECT_NE(sincronizar().leitura, ModoDeLeitura::Lembrada);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));

    // Stopped between the slots and its memory (the last pause of the job).
    nasDuas(QStringLiteral("update cadaparelho set imei = '403' where imei = '402'"));
    andamento.eventosVistos = 0;
    andamento.abortarNoEvento = -1;
    EXPECT_NE(sincronizar().leitura, ModoDeLeitura::Completa);
    const int pausas = andamento.eventosVistos;
    nasDuas(QStringLiteral("update cadaparelho set imei = '404' where imei = '403'"));
    andamento.eventosVistos = 0;
    andamento.abortarNoEvento = pausas;
    EXPECT_THROW(sincronizar(), SilentAbort);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
    andamento.abortarNoEvento = -1;
    nasDuas(QStringLiteral("update cadaparelho set imei = '405' where imei = '404';"
                           "update cadaparelho set imei = '3513' where imei = '3512'"));
    EXPECT_NE(sincronizar().leitura, ModoDeLeitura::Lembrada);
    listaInteira();
    EXPECT_EQ(vagas(dbs), vagas(twin));
    EXPECT_EQ(vagas(dbs).value(0), QStringLiteral("1|3513|NULL|NULL"));
}

INSTANTIATE_TEST_SUITE_P(Sincronia, StoppedBeforeItsMemory, testing::Values("InnoDB", "MyISAM"));

// A school's user without rights on the memory's tables: every run reads the
// whole list, and the slots are the whole list's.
TEST_F(SincroniaTest, WithoutRightsOnTheMemoryEveryRunReadsTheWholeList)
{
    local.disconnect();
    local.settings() = dbs.localUserWithGrants(
        {QStringLiteral("SELECT ON cadmatricula"), QStringLiteral("SELECT, UPDATE ON cadcliente")});
    for (int hora = 0; hora < 2; ++hora) {
        nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('42%1', '3222-0000', 'BIA')")
                    .arg(hora));
        EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::Completa);
        listaInteira();
        EXPECT_EQ(vagas(dbs), vagas(twin));
    }
}

// A cloud whose device table has no auto-increment key: nothing tells a new
// device, and every run reads the whole list.
TEST_F(SincroniaTest, WithoutAKeyEveryRunReadsTheWholeList)
{
    nasDuas(QStringLiteral("alter table cadaparelho modify codaparelho int not null, drop primary key"));
    for (int hora = 0; hora < 2; ++hora) {
        nasDuas(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel)"
                               " values (0, '41%1', '3222-0000', 'BIA %1')")
                    .arg(hora));
        EXPECT_EQ(sincronizar().leitura, ModoDeLeitura::SemChave);
        listaInteira();
        EXPECT_EQ(vagas(dbs), vagas(twin));
    }
}

} // namespace
