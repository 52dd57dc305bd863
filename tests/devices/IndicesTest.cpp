// The cloud's optional index script: it runs twice without harm, its phone
// key column is the program's phone key, and with it each run asks for
// exactly this school's devices and leaves the whole list's slots.

#include "SincroniaFixture.h"
#include "TestPrinting.h"

#include "announcements/Leituras.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

namespace {

using devices::ModoDeLeitura;
using sincronia::SincroniaTest;

class IndicesTest : public SincroniaTest {
protected:
    IndicesTest()
    {
        for (int vez = 0; vez < 2; ++vez) {
            const auto [status, saida] = indices();
            EXPECT_EQ(status, 0) << saida.toStdString();
        }
    }
};

TEST_F(IndicesTest, ThePhoneKeyColumnIsTheProgramsPhoneKey)
{
    // Phones as guardians type them, and some no one should.
    const char* const telefones[] = {"(91) 98765-4321",
                                     "91 9 8765-4321",
                                     "+55 (91) 98765-4321",
                                     "98765-4321",
                                     "3222-0000",
                                     "1234",
                                     "0",
                                     "",
                                     "sem telefone",
                                     "00000000",
                                     "000000001",
                                     "1234567890123456789",
                                     "9.8765.4321",
                                     " 9876 5432 ",
                                     "9876-5432 ramal 12",
                                     "tel:\t987\n65",
                                     "١٢٣٤٥٦٧٨",
                                     "０１２３４５６７８９",
                                     "98765-4321١",
                                     "ⅫⅣ 12",
                                     "😀 123 😀",
                                     "45'6\"7\\8",
                                     "%_12"};
    dbs.cloud(QStringLiteral("delete from cadaparelho"));
    db::Connection nuvem;
    nuvem.settings() = dbs.cloudSettings();
    for (const char* telefone : telefones) {
        nuvem.executeBound(QStringLiteral("insert into cadaparelho (imei, tel) values ('1', ?)"),
                           {QByteArray(telefone)});
    }
    nuvem.execute(QStringLiteral("insert into cadaparelho (imei, tel) values ('1', NULL)"));
    const db::ResultSet chaves = nuvem.query(
        QStringLiteral("select tel, peraluz_chave_telefone from cadaparelho order by codaparelho"));
    ASSERT_EQ(chaves.rowCount(), std::size(telefones) + 1);
    for (std::size_t linha = 0; linha < chaves.rowCount(); ++linha) {
        const QString tel = chaves.value(linha, 0) ? QString::fromUtf8(chaves.value(linha, 0)->toByteArray())
                                                   : QString();
        SCOPED_TRACE(tel.toStdString());
        // NULL where the phone has no key.
        EXPECT_EQ(QString::fromUtf8(chaves.value(linha, 1).value_or(QByteArrayView()).toByteArray()),
                  text::ChaveTelefone(tel));
    }
}

// Hour after hour, with the index: new devices, edits that make a device
// match and stop matching, a deletion. The full reading asks for this
// school's phone endings instead of the whole list; the hours between are
// those of a cloud without the index. The slots are the whole list's at
// every run, and the cloud sends only this school's devices.
struct HoraComIndice {
    const char* mudanca;
    bool leituraDoDia; // the day's full reading falls due
    ModoDeLeitura leitura;
};

TEST_F(IndicesTest, EachRunAsksForThisSchoolsDevicesOnly)
{
    const HoraComIndice horas[] = {
        {"", false, ModoDeLeitura::PorIndice},
        {"insert into cadaparelho (imei, tel, responsavel) values ('361', '3222-0000', 'BIANCA'),"
         " ('362', '70000001', 'ZECA')",
         false, ModoDeLeitura::Parcial},
        {"update cadaparelho set imei = '371' where imei = '351'", false, ModoDeLeitura::Parcial},
        // A device of another school edited to one of this school's phones:
        // it counts from the day's full reading on.
        {"update cadaparelho set tel = '5555-0002' where imei = '991' order by codaparelho limit 1", true,
         ModoDeLeitura::PorIndice},
        {"update cadaparelho set tel = '(91) 5555-0001', imei = '381' where tel = '5555-0001'", false,
         ModoDeLeitura::Parcial},
        {"delete from cadaparelho where imei = '361'", false, ModoDeLeitura::Parcial},
        {"", false, ModoDeLeitura::Lembrada},
    };
    for (const HoraComIndice& hora : horas) {
        SCOPED_TRACE(hora.mudanca);
        if (*hora.mudanca != '\0')
            nasDuas(QString::fromUtf8(hora.mudanca));
        if (hora.leituraDoDia)
            vencerLeituraCompleta();
        std::uint64_t recebidos = 0;
        const devices::ResultadoDaSincronia resultado = sincronizar(&recebidos);
        EXPECT_EQ(resultado.leitura, hora.leitura);
        EXPECT_LT(recebidos, 200'000u);
        if (hora.leitura == ModoDeLeitura::PorIndice) {
            EXPECT_LE(resultado.verificados, 7u);
            EXPECT_LT(recebidos, 10'000u);
        }
        listaInteira();
        ASSERT_EQ(vagas(dbs), vagas(twin));
    }
    EXPECT_EQ(vagas(dbs).value(3), QStringLiteral("4|381|991|NULL"));
}

// With the script, asking for the read dates reads the school's rows read
// since the last run, not every row the cloud holds.
TEST_F(IndicesTest, TheReadDatesAreFoundThroughTheIndex)
{
    const QString colunas = QStringLiteral(
        "(Comunicado, dtComunicado, HrComunicado, CodCli, IMEI, cnpj, DtLido, HrLido)");
    dbs.cloud(QStringLiteral("insert into cadcomunicado %1 select 'Aviso', current_date, '10:00', seq, 'X',"
                             " concat('9', seq mod 100), current_date, '08:00' from seq_1_to_5000;"
                             "insert into cadcomunicado %1 select 'Aviso', current_date, '10:00', seq, 'X',"
                             " '12345678000199', if(seq <= 3, current_date, null), '08:00' from seq_1_to_2000")
                  .arg(colunas));
    db::Connection nuvem;
    nuvem.settings() = dbs.cloudSettings();
    nuvem.connect();
    const auto lidas = [&nuvem] {
        const db::ResultSet status = nuvem.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Handler\\_read\\_%'"));
        std::uint64_t soma = 0;
        for (std::size_t r = 0; r < status.rowCount(); ++r)
            soma += status.value(r, 1)->toByteArray().toULongLong();
        return soma;
    };
    const std::uint64_t antes = lidas();
    jobs::SemAndamento semJanela;
    const announcements::ResultadoDasLeituras resultado = announcements::trazerLeituras(
        local, nuvem, QStringLiteral("12345678000199"), semJanela, jobs::semConcorrencia());
    const std::uint64_t depois = lidas();
    EXPECT_EQ(resultado.falha, QString());
    EXPECT_EQ(resultado.trazidas, 3u);
    EXPECT_LT(depois - antes, 200u);
}

} // namespace
