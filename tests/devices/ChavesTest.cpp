// Which phones a device's phone matches: the last eight digits of each,
// equal. A key of fewer than eight digits, or of zeros only, matches nobody,
// on the device's side and on the school's: a device registered with the
// phone "7" is no family's, nor is a placeholder such as "0000-0000".

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "Reference.h"
#include "db/Connection.h"
#include "db/Literal.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "devices/Sincronia.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

#include <ostream>

namespace {

struct Caso {
    const char* nome;
    const char* telDoAparelho;
    const char* telDoPai; // the one guardian phone of the only student
    bool casa;
};

void PrintTo(const Caso& caso, std::ostream* os)
{
    *os << caso.nome;
}

// The ways a device reaches the slots: the whole list (the window's action),
// one device (the window's confirmation), the hourly run, and the reference.
enum class Caminho { Lista, Um, Hora, Referencia };

void PrintTo(Caminho caminho, std::ostream* os)
{
    *os << static_cast<int>(caminho);
}

class ChavesTest : public testing::TestWithParam<std::tuple<Caso, Caminho>> {
protected:
    ChavesTest()
    {
        const Caso& caso = std::get<0>(GetParam());
        dbs.local(QStringLiteral("insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
                                 "insert into cadcliente (codcli, cliente, telpai) values (1, 'ANA', %2);"
                                 "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1)")
                      .arg(ano(), db::literalAsIs(QString::fromUtf8(caso.telDoPai))));
        dbs.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('351', %1, 'ANA')")
                      .arg(db::literalAsIs(QString::fromUtf8(caso.telDoAparelho))));
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        local.connect();
        nuvem.connect();
    }
    static QString ano() { return QString::number(QDate::currentDate().year()); }

    support::TestDatabases dbs;
    db::Connection local;
    db::Connection nuvem;
    support::AndamentoGravado andamento;
};

TEST_P(ChavesTest, OnlyEightDigitKeysMatch)
{
    const auto& [caso, caminho] = GetParam();
    switch (caminho) {
    case Caminho::Lista: {
        db::Query lista(QStringLiteral("qryLista"), nuvem);
        lista.setSql(devices::sqlPesquisa(QString()));
        lista.open();
        devices::Aplicacao(local, ano(), andamento, jobs::semConcorrencia()).aplicarLista(lista);
        break;
    }
    case Caminho::Um:
        devices::Aplicacao(local, ano(), andamento, jobs::semConcorrencia())
            .aplicarUm({QStringLiteral("351"), QString::fromUtf8(caso.telDoAparelho)}, false);
        break;
    case Caminho::Hora:
        jobs::prepararTabelas(local);
        // The first run and the next one, which asks the cloud by what the
        // first remembered.
        for (int vez = 0; vez < 2; ++vez)
            devices::Sincronia(local, nuvem, ano(), andamento, jobs::semConcorrencia()).executar();
        break;
    case Caminho::Referencia:
        reference::aplicarTelefones(local, nuvem, ano());
        break;
    }
    EXPECT_EQ(dbs.localRows(QStringLiteral("select IMEIPai from cadcliente")).value(0),
              caso.casa ? QStringLiteral("351") : QStringLiteral("NULL"));
}

std::string nomeDoCaso(const testing::TestParamInfo<std::tuple<Caso, Caminho>>& info)
{
    static const char* const nomes[] = {"Lista", "Um", "Hora", "Referencia"};
    return std::string(std::get<0>(info.param).nome) + "_" + nomes[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Chaves, ChavesTest,
    testing::Combine(testing::Values(Caso{"EightDigits", "(91) 98765-4321", "98765-4321", true},
                                     Caso{"NineDigitsOnTheSchoolsSide", "8765-4321", "(91) 98765-4321", true},
                                     Caso{"OneDigit", "7", "98765-4327", false},
                                     Caso{"SevenDigits", "765-4321", "98765-4321", false},
                                     Caso{"NoDigitAndAPlaceholder", "sem telefone", "0000-0000", false},
                                     Caso{"ZerosOnBothSides", "0000-0000", "0000-0000", false},
                                     Caso{"ZerosEndingALongerNumber", "91 0000-0000", "(91) 0000-0000", false},
                                     Caso{"ShortPhoneAtTheSchool", "98765-4321", "4321", false}),
                     testing::Values(Caminho::Lista, Caminho::Um, Caminho::Hora, Caminho::Referencia)),
    nomeDoCaso);

} // namespace
