// The school's earlier grades leave the cloud before the new ones go in,
// however many there are and whatever key the cloud's table has: by key, so
// many keys to a statement, where one column tells the rows apart, by one
// delete of the school's rows where none does.

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

#include <ostream>

namespace {

struct Exclusao {
    const char* name;
    const char* nuvem; // how the cloud's table differs
    int antigas; // the school's rows from an earlier run
    bool porChaves; // one delete per so many keys, rather than one for the school
};

void PrintTo(const Exclusao& c, std::ostream* out)
{
    *out << c.name;
}

class ExclusaoTest : public testing::TestWithParam<Exclusao> {
protected:
    ExclusaoTest()
    {
        year = QDate::currentDate().year();
        dbs.local(
            QStringLiteral(
                "insert into cadempresa (fantasia, cnpj) values ('COLÉGIO', '01.234.567/0001-95');"
                "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
                "insert into cadturmas values (1, '1º ANO A', 'manhã', %1);"
                "insert into caddisciplina values (1, 'Física', 1), (2, 'Matemática', NULL);"
                "insert into cadcliente (codcli, cliente, IMEIPai) values (1, 'ANA', '351111'), (2, 'BRUNO', '352222');"
                "insert into cadmatricula (codcli, periodoletivo, codturma, status) values"
                " (1, %1, 1, 'cursando'), (2, %1, 1, 'cursando');"
                "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values"
                " (1, 1, 1, %1, 7), (1, 2, 1, %1, 6), (2, 1, 1, %1, 9)")
                .arg(year));
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
    }

    // The deletes the job's cloud session has run.
    long long deletes()
    {
        return nuvem.query(QStringLiteral("show session status like 'Com_delete'"))
            .value(0, 1)
            ->toByteArray()
            .toLongLong();
    }

    support::TestDatabases dbs;
    db::Connection local;
    db::Connection nuvem;
    support::AndamentoGravado andamento;
    int year = 0;
};

TEST_P(ExclusaoTest, LeavesOnlyTheNewGradesOfTheSchoolAndEveryOtherSchoolsRow)
{
    const Exclusao& c = GetParam();
    if (*c.nuvem)
        dbs.cloud(QLatin1String(c.nuvem));
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA');"
                             "insert into notas (cnpj, cliente) select '01234567000195', 'ANTIGA' from seq_1_to_%1;"
                             "insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA DEPOIS')")
                  .arg(c.antigas));
    local.connect();
    nuvem.connect();
    const long long before = deletes();

    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    try {
        publicacao.executar(QString::number(year));
    } catch (const db::Error& error) {
        FAIL() << error.message().toStdString();
    }

    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cliente, disciplina from notas where cnpj = '01234567000195'"
                                           " order by cliente, disciplina")),
              (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("ANA|Matematica"),
                           QStringLiteral("BRUNO|Fisica")}));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cliente from notas where cnpj <> '01234567000195' order by 1")),
              (QStringList{QStringLiteral("OUTRA DEPOIS"), QStringLiteral("OUTRA ESCOLA")}));
    const long long made = deletes() - before;
    if (c.porChaves)
        EXPECT_GE(made, c.antigas > 5000 ? 2 : 1);
    else
        EXPECT_EQ(made, 1);
}

INSTANTIATE_TEST_SUITE_P(Tabelas, ExclusaoTest,
                         testing::Values(Exclusao{"moreRowsThanOneDeleteByKeysTakes", "", 5003, true},
                                         Exclusao{"noKeyAtAll", "alter table notas drop column id", 3, false},
                                         Exclusao{"manyRowsAndNoKey", "alter table notas drop column id", 5003, false},
                                         Exclusao{"aKeyOfTwoColumns",
                                                  "alter table notas drop primary key, add primary key (id, cnpj)", 3,
                                                  false}),
                         support::CaseName());

} // namespace
