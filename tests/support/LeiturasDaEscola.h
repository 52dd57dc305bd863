#pragma once

// A school's announcements of the last weeks, some read by the guardians,
// for the reading board's statements, its tab and --leituras.
//
// Students: 11 ANA (father's device 111, mother's 112), 12 BRUNO (mother's
// 221), 13 CAIO (other guardian's 331), and 14, who has left cadcliente
// (441).
//
//   today 10:00      "reunião de pais"      ANA/111 read            1 student, 1 reached, 1 read, 100%
//   today 08:00      "Reunião de pais"      ANA/111 read 09:00, ANA/112 unread, BRUNO/221 read 08:30,
//                                           14/441 unread, CAIO/331 pending
//                                                                   4 students, 4 reached, 2 read, 50%, 1 pending
//   yesterday 15:00  "Passeio ao museu..."  ANA/111, BRUNO/221 pending
//                                                                   2 students, 0 reached, 0%, 2 pending
//   3 days ago 07:00 "Reunião de pais"      BRUNO/221 unread, CAIO/331 read
//                                                                   2 students, 2 reached, 1 read, 50%
//   20 days ago      two texts of 1,101 characters that differ only in the
//                    last, 09:30 ("...2") and 09:00 ("...1"); 1 of 3 read: 33%
//   40 days ago      "Prova de matemática": outside the last 30 days

#include "TestDatabases.h"

#include <QString>

namespace support {

inline void leiturasDaEscola(TestDatabases& dbs)
{
    dbs.local(QStringLiteral(
        "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae, IMEIResponsavel) values"
        " (11, 'ANA', '111', '112', NULL), (12, 'BRUNO', NULL, '221', NULL), (13, 'CAIO', NULL, NULL, '331');"
        "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado,"
        " DtLido, HrLido) values"
        " ('reunião de pais', current_date, '10:00:00', 'S', 11, '111', '1', 'S', current_date, '10:20:00'),"
        " ('Reunião de pais', current_date, '08:00:05', 'S', 11, '111', '1', 'S', current_date, '09:00:00'),"
        " ('Reunião de pais', current_date, '08:00:06', 'S', 11, '112', '1', 'S', NULL, NULL),"
        " ('Reunião de pais', current_date, '08:00:07', 'S', 12, '221', '1', 'S', current_date, '08:30:00'),"
        " ('Reunião de pais', current_date, '08:00:08', 'S', 14, '441', '1', 'S', NULL, NULL),"
        " ('Reunião de pais', current_date, '08:00:09', 'S', 13, '331', '1', 'N', NULL, NULL),"
        " ('Passeio ao museu: traga a autorização d''Ana \\\\ assinada', current_date - interval 1 day,"
        "  '15:00:00', 'S', 11, '111', '1', 'N', NULL, NULL),"
        " ('Passeio ao museu: traga a autorização d''Ana \\\\ assinada', current_date - interval 1 day,"
        "  '15:00:01', 'S', 12, '221', '1', 'N', NULL, NULL),"
        " ('Reunião de pais', current_date - interval 3 day, '07:00:00', 'S', 12, '221', '1', 'S', NULL, NULL),"
        " ('Reunião de pais', current_date - interval 3 day, '07:00:01', 'S', 13, '331', '1', 'S',"
        "  current_date - interval 2 day, '19:45:00'),"
        " (concat(repeat('X', 1100), '1'), current_date - interval 20 day, '09:00:00', 'S', 11, '111', '1', 'S',"
        "  current_date - interval 19 day, '07:00:00'),"
        " (concat(repeat('X', 1100), '1'), current_date - interval 20 day, '09:00:01', 'S', 12, '221', '1', 'S',"
        "  NULL, NULL),"
        " (concat(repeat('X', 1100), '1'), current_date - interval 20 day, '09:00:02', 'S', 13, '331', '1', 'S',"
        "  NULL, NULL),"
        " (concat(repeat('X', 1100), '2'), current_date - interval 20 day, '09:30:00', 'S', 11, '111', '1', 'S',"
        "  NULL, NULL),"
        " ('Prova de matemática', current_date - interval 40 day, '11:00:00', 'S', 11, '111', '1', 'S', NULL, NULL)"));
}

} // namespace support
