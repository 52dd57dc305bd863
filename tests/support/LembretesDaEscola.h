#pragma once

// A school whose announcement of today some guardians have not read, for the
// reminders, the lists of families to call and the tab's class filter.
//
// Classes of this year: 901 "1º ANO A" (ANA 11, BRUNO 12), 902 "2º ANO B" (CAIO
// 13, DANI 15, EVA 16).
// Slots: ANA father 351111, mother 351112; BRUNO mother 352221; CAIO other
// guardian 353331; DANI mother 351112 (ANA's mother too); EVA none (no app).
//
//   today 08:00 "Reunião de pais, sexta às 19h"
//       ANA/351111 read, ANA/351112 unread, BRUNO/352221 read,
//       CAIO/353331 pending, DANI/351112 unread
//   3 days ago  "Passeio"  ANA/351111 unread, CAIO/353331 read

#include "TestDatabases.h"

#include <QDate>
#include <QString>

namespace support {

inline const QString reuniao = QStringLiteral("Reunião de pais, sexta às 19h");

inline void lembretesDaEscola(TestDatabases& dbs)
{
    dbs.local(QStringLiteral("alter table cadcomunicado add column if not exists dtParaEnvio date;"
                             "alter table cadcomunicado add column if not exists envioImediato char(1) default 'N'"));
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyyy"));
    dbs.local(
        QStringLiteral(
            "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae, IMEIResponsavel, tel1, telpai, telmae) values"
            " (11, 'ANA', '351111', '351112', NULL, '(11) 3333-0011', '(11) 99999-1111', '(11) 98888-1112'),"
            " (12, 'BRUNO', NULL, '352221', NULL, NULL, NULL, '(11) 97777-2221'),"
            " (13, 'CAIO', NULL, NULL, '353331', '(11) 3333-0013', NULL, NULL),"
            " (15, 'DANI', NULL, '351112', NULL, NULL, NULL, '(11) 98888-1112'),"
            " (16, 'EVA', NULL, NULL, NULL, '(11) 3333-0016', NULL, NULL);"
            "insert into cadturmas (codturmas, turma, codperiodoletivo) values (901, '1º ANO A', %1), (902, '2º ANO B', %1);"
            "insert into cadmatricula (codcli, periodoletivo, codturma) values (11, %1, 901), (12, %1, 901), (13, %1, 902),"
            " (15, %1, 902), (16, %1, 902);"
            "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado,"
            " DtLido, HrLido) values"
            " ('%2', current_date, '08:00:00', 'S', 11, '351111', '1', 'S', current_date, '09:00:00'),"
            " ('%2', current_date, '08:00:01', 'S', 11, '351112', '1', 'S', NULL, NULL),"
            " ('%2', current_date, '08:00:02', 'S', 12, '352221', '1', 'S', current_date, '08:30:00'),"
            " ('%2', current_date, '08:00:03', 'S', 13, '353331', '1', 'N', NULL, NULL),"
            " ('%2', current_date, '08:00:04', 'S', 15, '351112', '1', 'S', NULL, NULL),"
            " ('Passeio', current_date - interval 3 day, '07:00:00', 'S', 11, '351111', '1', 'S', NULL, NULL),"
            " ('Passeio', current_date - interval 3 day, '07:00:01', 'S', 13, '353331', '1', 'S',"
            "  current_date - interval 2 day, '19:45:00')")
            .arg(ano, reuniao));
}

} // namespace support
