// The student selection's statements, line by line.

#include "TestPrinting.h"

#include "announcements/SelecaoAlunos.h"

#include <gtest/gtest.h>

namespace {

// Class 0 stands for all classes: no class condition is added and the order is by class, then
// name, without the roll-call number. The list is compared entry by entry, so a moved line break
// or a lost space fails too. The select list has 20 columns, starting with numchamada.
TEST(SelecaoAlunos, StatementForAllClasses)
{
    EXPECT_EQ(
        announcements::sqlSelecaoAlunos(QStringLiteral("2019"), QStringLiteral("MAR"), 0),
        (QStringList{QStringLiteral(
                         "SELECT  cadmatricula.numchamada,cadcliente.codcli, cadcliente.cliente, cadcliente.IMEIPai,"),
                     QStringLiteral(" cadcliente.IMEIMae, cadcliente.IMEIResponsavel,"),
                     QStringLiteral(" cadcliente.Mae, cadcliente.pai,"),
                     QStringLiteral(" cadcliente.tel1, cadcliente.tel2, cadcliente.tel3,"),
                     QStringLiteral(" cadcliente.telpai, cadcliente.telemppai, cadcliente.telcontatopai,"),
                     QStringLiteral(" cadcliente.telmae, cadcliente.telampmae, cadcliente.telcontatomae,"),
                     QStringLiteral(" cadcliente.telcontato, cadcliente.resp_fone, cadcliente.resp_celular"),
                     QStringLiteral(" FROM cadmatricula,cadcliente,cadturmas"),
                     QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
                     QStringLiteral(" and cadmatricula.codturma=cadturmas.codturmas"),
                     QStringLiteral(" and cadmatricula.periodoletivo=2019"),
                     QStringLiteral(" and cadcliente.cliente like '%MAR%'"),
                     QStringLiteral(" order by cadturmas.turma, cadcliente.cliente")}));
}

TEST(SelecaoAlunos, StatementForOneClassEndsWithItsConditionAndRollCallOrder)
{
    // An empty name and class 12 together show both choices the builder makes.
    const QStringList sql = announcements::sqlSelecaoAlunos(QStringLiteral("2019"), QString(), 12);
    // An assertion, because the entries up to index 13 are read below; the list for all classes
    // has 13 entries and the class condition adds one.
    ASSERT_EQ(sql.size(), 14);
    // With no name typed the pattern is '%%', which matches every name that is not NULL.
    EXPECT_EQ(sql[11], QStringLiteral(" and cadcliente.cliente like '%%'"));
    EXPECT_EQ(sql[12], QStringLiteral(" and cadmatricula.codturma=12"));
    EXPECT_EQ(sql[13], QStringLiteral(" order by cadturmas.turma, cadmatricula.numchamada,cadcliente.cliente"));
}

// Two digits are a minimum width, not a limit: 7 is padded to 07, while 123 and 1500 keep all
// their digits.
TEST(SelecaoAlunos, CountHasAtLeastTwoDigits)
{
    EXPECT_EQ(announcements::textoQuantidade(0), QStringLiteral("QUANTIDADE: 00"));
    EXPECT_EQ(announcements::textoQuantidade(7), QStringLiteral("QUANTIDADE: 07"));
    EXPECT_EQ(announcements::textoQuantidade(123), QStringLiteral("QUANTIDADE: 123"));
    EXPECT_EQ(announcements::textoQuantidade(1500), QStringLiteral("QUANTIDADE: 1500"));
}

} // namespace
