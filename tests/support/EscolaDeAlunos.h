#pragma once

// A school of `alunos` students of one class, each with a device's IMEI in
// the father's slot and two grades of the year (Física by student, and
// Matemática 6), for the grades' tests.

#include "TestDatabases.h"

#include <QString>
#include <QStringList>

namespace support {

inline void criarEscolaDeAlunos(TestDatabases& dbs, int year, int alunos)
{
    QStringList clientes;
    QStringList matriculas;
    QStringList notas;
    for (int aluno = 1; aluno <= alunos; ++aluno) {
        clientes << QStringLiteral("(%1, 'ALUNO %1', '35%2')").arg(aluno).arg(aluno * 1111);
        matriculas << QStringLiteral("(%1, %2, 1, 'cursando')").arg(aluno).arg(year);
        notas << QStringLiteral("(%1, 1, 1, %2, %3), (%1, 2, 1, %2, 6)").arg(aluno).arg(year).arg(aluno % 10);
    }
    dbs.local(
        QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('COLÉGIO', '01.234.567/0001-95');"
                       "insert into cadparametos (DtDigBimestre1) values ('%1-04-12');"
                       "insert into cadturmas values (1, '1º ANO A', 'manhã', %1);"
                       "insert into caddisciplina values (1, 'Física', 1), (2, 'Matemática', NULL);"
                       "insert into cadcliente (codcli, cliente, IMEIPai) values %2;"
                       "insert into cadmatricula (codcli, periodoletivo, codturma, status) values %3;"
                       "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values %4")
            .arg(year)
            .arg(clientes.join(QLatin1Char(',')), matriculas.join(QLatin1Char(',')), notas.join(QLatin1Char(','))));
}

} // namespace support
