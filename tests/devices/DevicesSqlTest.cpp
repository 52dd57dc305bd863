// The device registry's statements, line by line.

#include "TestPrinting.h"

#include "devices/Aparelhos.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceStatements, SearchAndFatherMatchLineByLine)
{
    // The brackets around the two like conditions keep them one group, and the same text is sought
    // in name and phone.
    EXPECT_EQ(devices::sqlPesquisa(QStringLiteral("SILVA")),
              (QStringList{QStringLiteral("select * from cadaparelho"),
                           QStringLiteral(" where (responsavel like '%SILVA%'"),
                           QStringLiteral(" or tel like '%SILVA%')"), QStringLiteral("order by responsavel")}));
    const QStringList pai = devices::sqlAlunosDoTelefone(devices::Responsavel::Pai, QStringLiteral("2019"),
                                                         QStringLiteral("87654321"));
    // Stops here if the count is off, since the lines below are read by index; 13 lines have the
    // indexes 0 to 12.
    ASSERT_EQ(pai.size(), 13);
    EXPECT_EQ(pai.first(), QStringLiteral("SELECT  cadcliente.codcli, cadcliente.cliente, cadcliente.IMEIPai,"));
    EXPECT_EQ(pai[6], QStringLiteral(" FROM cadmatricula,cadcliente"));
    EXPECT_EQ(pai[8], QStringLiteral(" and cadmatricula.periodoletivo=2019"));
    // The brackets hold the or chain together: without them the school year would bind only the
    // first phone. A pattern with % only in front matches the end of the number, once its hyphens
    // are gone.
    EXPECT_EQ(pai.mid(9), (QStringList{QStringLiteral(" and      (replace(cadcliente.telpai,'-','') like '%87654321'"),
                                       QStringLiteral(" or     replace(cadcliente.telemppai,'-','') like '%87654321'"),
                                       QStringLiteral(" or replace(cadcliente.telcontatopai,'-','') like '%87654321')"),
                                       QStringLiteral(" order by cadcliente.codcli")}));
    // This guardian has two phone columns instead of three, so indexes 9 and 10 are the whole
    // group, and a one-digit key is used as it is.
    EXPECT_EQ(devices::sqlAlunosDoTelefone(devices::Responsavel::Responsavel, QStringLiteral("2019"),
                                           QStringLiteral("1"))
                  .mid(9, 2),
              (QStringList{QStringLiteral(" and      (replace(cadcliente.resp_fone,'-','') like '%1'"),
                           QStringLiteral(" or replace(cadcliente.resp_celular,'-','') like '%1')")}));
}

} // namespace
