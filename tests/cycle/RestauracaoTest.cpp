// The school's database restored from a copy taken before a run: the next
// run leaves every announcement in the cloud once, and marked as sent.

#include "CicloFixture.h"

#include <gtest/gtest.h>

namespace {

using cyclefixture::HeadlessRun;

// The school's database as a copy holds it: every table, the program's own
// among them, taken into a table beside it, and put back.
QStringList tabelasDaEscola(support::TestDatabases& dbs)
{
    return dbs.localRows(QStringLiteral("select table_name from information_schema.tables"
                                        " where table_schema = database() and table_type = 'BASE TABLE'"
                                        " and table_name not like 'copia\\_%' order by table_name"));
}

void copiar(support::TestDatabases& dbs)
{
    for (const QString& tabela : tabelasDaEscola(dbs))
        dbs.local(QStringLiteral("create table `copia_%1` select * from `%1`").arg(tabela));
}

void restaurar(support::TestDatabases& dbs)
{
    for (const QString& tabela : tabelasDaEscola(dbs))
        dbs.local(QStringLiteral("delete from `%1`; insert into `%1` select * from `copia_%1`").arg(tabela));
}

void filar(support::TestDatabases& dbs, int primeiro, int quantos)
{
    dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, CodCli, IMEI,"
                             " envioImediato, Enviado) select concat('Aviso ', seq), current_date,"
                             " sec_to_time(seq), 1, '351111', 'S', 'N' from seq_%1_to_%2")
                  .arg(primeiro)
                  .arg(primeiro + quantos - 1));
}

TEST_F(HeadlessRun, AfterARestoreFromACopyTakenBeforeARunNothingGoesTwice)
{
    filar(dbs, 1, 2);
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    filar(dbs, 3, 3);
    copiar(dbs);
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    restaurar(dbs);
    filar(dbs, 6, 1);
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();

    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select concat(count(*), ' ', count(distinct Comunicado))"
                                           " from cadcomunicado")),
              QStringList{QStringLiteral("6 6")});
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where Enviado = 'S'")),
              QStringList{QStringLiteral("6")});
}

} // namespace
