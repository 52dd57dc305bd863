#pragma once

// A school that has sent announcements over a year, for what bringing back
// the read dates costs: one per student and day, half of them read long ago,
// with the same rows and read dates in the school's database and the cloud.

#include "TestDatabases.h"

#include <QString>

namespace support {

// `enviados` rows of the school of these CNPJ digits on both sides, all
// marked as sent; in the cloud first `outras` rows of 200 other schools.
inline void comunicadosDeUmAno(TestDatabases& dbs, const QString& cnpj, int enviados, int outras = 0)
{
    dbs.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                             "alter table cadcomunicado add envioImediato char(1) default 'N'"));
    const QString linhas = QStringLiteral(
        "select concat('Comunicado número ', seq div 500), current_date - interval (seq mod 365) day,"
        " '10:00:00', 'S', seq, concat('IMEI-', seq), %1, if(seq mod 2 = 0, current_date - interval"
        " 400 day, null), if(seq mod 2 = 0, '08:00:00', null) from seq_1_to_%2");
    const QString colunas = QStringLiteral(
        "(Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, DtLido, HrLido)");
    const QString daEscola = linhas.arg(QStringLiteral("'%1'").arg(cnpj)).arg(enviados);
    dbs.local(QStringLiteral("insert into cadcomunicado %1 %2; update cadcomunicado set Enviado = 'S'")
                  .arg(colunas, daEscola));
    if (outras > 0) {
        dbs.cloud(QStringLiteral("insert into cadcomunicado %1 %2")
                      .arg(colunas, linhas.arg(QStringLiteral("concat('9', lpad(seq mod 200, 13, '0'))")).arg(outras)));
    }
    dbs.cloud(QStringLiteral("insert into cadcomunicado %1 %2").arg(colunas, daEscola));
}

} // namespace support
