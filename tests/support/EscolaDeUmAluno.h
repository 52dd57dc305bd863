#pragma once

// A school with one student, one device and one grade, for the window's
// hourly run and for the run without a window.

#include "TestDatabases.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace cyclefixture {

inline void criarEscolaDeUmAluno(support::TestDatabases& dbs)
{
    const int year = QDate::currentDate().year();
    dbs.local(
        QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
                       "insert into cadparametos (DtDigBimestre1) values (NULL);"
                       "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
                       "insert into caddisciplina values (1, 'MATEMÁTICA', 1);"
                       "insert into cadcliente (codcli, cliente, telpai) values (1, 'ANA', '98765-4321');"
                       "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1);"
                       "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values (1, 1, 1, %1, 7.5)")
            .arg(year));
    dbs.cloud(
        QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('351111', '98765-4321', 'PAI')"));
}

inline void queueAnnouncement(support::TestDatabases& dbs)
{
    dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, CodCli, IMEI, envioImediato, Enviado)"
                             " values ('Aviso', 1, '351111', 'S', 'N')"));
}

// What the cloud and the local slot hold: grades, announcements, IMEI.
inline QString progress(support::TestDatabases& dbs)
{
    return QStringLiteral("%1 notas, %2 comunicados, IMEIPai %3")
        .arg(dbs.cloudRows(QStringLiteral("select count(*) from notas")).value(0),
             dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado")).value(0),
             dbs.localRows(QStringLiteral("select ifnull(IMEIPai, '-') from cadcliente")).value(0));
}

// What the table holds of each run, oldest first: origin, result, job, counts
// (devices/IMEIs/announcements/grades/refused, "-" for a job not done), and
// whether it has an end.
inline QStringList runs(support::TestDatabases& dbs)
{
    return dbs.localRows(QStringLiteral(
        "select concat_ws('|', origem, resultado, ifnull(etapa, '-'),"
        " concat_ws('/', ifnull(aparelhos, '-'), ifnull(imeis, '-'), ifnull(comunicados, '-'), ifnull(notas, '-'),"
        " ifnull(recusadas, '-')), if(fim is null, 'sem fim', 'com fim')) from peraluz_execucoes order by id"));
}

} // namespace cyclefixture
