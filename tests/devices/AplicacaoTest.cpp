// Writing the devices' IMEIs as a job of its own: the school's connection and
// a device list in, the guardian slots out, no window anywhere.

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "Reference.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// The same school twice: one copy for the job, one for the device-by-device
// way it must agree with.
class AplicacaoTest : public testing::Test {
protected:
    // Fills both copies with identical students and devices, then connects local and nuvem to dbs
    // only; a test that needs twin opens connections of its own.
    AplicacaoTest()
    {
        year = QDate::currentDate().year();
        // The single arg replaces each %1, so the class and the three enrolments fall in the same
        // year.
        const QString escola =
            QStringLiteral(
                "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
                "insert into cadcliente (codcli, cliente, telpai, telmae, resp_celular, IMEIMae) values"
                " (1, 'ANA', '98765-4321', NULL, NULL, NULL), (2, 'BIA', '3222-0000', '98765-4321', NULL, '359'),"
                " (10, 'CAIO', '1111-1111', NULL, '98765-4321', NULL);"
                "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1), (2, %1, 1), (10, %1, 1)")
                .arg(year);
        const QString aparelhos = QStringLiteral(
            "insert into cadaparelho (codaparelho, imei, tel, responsavel) values"
            " (1, '351', '91 98765-4321', 'ANA'), (2, '352', '(91) 3222-0000', 'BIA'), (3, '', '1111-1111', 'CAIO'),"
            " (4, '354', '1111', 'DANI')");
        for (support::TestDatabases* copia : {&dbs, &twin}) {
            copia->local(escola);
            copia->cloud(aparelhos);
        }
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        local.connect();
        nuvem.connect();
    }

    QStringList vagas(support::TestDatabases& copia)
    {
        return copia.localRows(
            QStringLiteral("select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli"));
    }

    // Both copies are declared before the connections: members are destroyed in reverse order, so
    // the connections go first.
    support::TestDatabases dbs;
    support::TestDatabases twin;
    db::Connection local;
    db::Connection nuvem;
    support::AndamentoGravado andamento;
    int year = 0;
};

TEST_F(AplicacaoTest, EveryDeviceOfTheListLeavesTheSlotsTheDeviceByDeviceWayLeaves)
{
    db::Query lista(QStringLiteral("qryLista"), nuvem);
    lista.setSql(devices::sqlPesquisa(QString()));
    lista.open();
    EXPECT_EQ(devices::Aplicacao(local, QString::number(year), andamento, jobs::semConcorrencia()).aplicarLista(lista),
              4u);

    db::Connection outroLocal;
    db::Connection outraNuvem;
    outroLocal.settings() = twin.localSettings();
    outraNuvem.settings() = twin.cloudSettings();
    reference::aplicarTelefones(outroLocal, outraNuvem, QString::number(year));
    EXPECT_EQ(vagas(dbs), vagas(twin));
    EXPECT_EQ(vagas(dbs), (QStringList{QStringLiteral("1|351|NULL|NULL"), QStringLiteral("2|352|351|NULL"),
                                       QStringLiteral("10|NULL|NULL|351")}));
    EXPECT_EQ(andamento.linhas.first(), QStringLiteral("inicio 4"));
    EXPECT_EQ(andamento.linhas.last(), QStringLiteral("posicao 4"));
}

// A single device can fill three slots in three students, because each guardian is matched
// separately; the 359 in student 2's IMEIMae is overwritten.
TEST_F(AplicacaoTest, OneDeviceGoesToTheFirstStudentOfEachGuardianWhosePhoneMatches)
{
    devices::Aplicacao(local, QString::number(year), andamento, jobs::semConcorrencia())
        .aplicarUm({QStringLiteral("351"), QStringLiteral("98765-4321")}, false);
    EXPECT_EQ(vagas(dbs), (QStringList{QStringLiteral("1|351|NULL|NULL"), QStringLiteral("2|NULL|351|NULL"),
                                       QStringLiteral("10|NULL|NULL|351")}));

    // A device without an IMEI writes nothing: it would unlink the one there.
    devices::Aplicacao(local, QString::number(year), andamento, jobs::semConcorrencia())
        .aplicarUm({QStringLiteral(" "), QStringLiteral("3222-0000")}, false);
    // value(1) is the second row, student 2, whose telpai is the phone given: only the blank IMEI
    // keeps IMEIPai from being written.
    EXPECT_EQ(vagas(dbs).value(1), QStringLiteral("2|NULL|351|NULL"));
}

} // namespace
