#pragma once

// A school of four students and a cloud of some three thousand devices of
// other schools, twice: one copy for the hourly run under test, one for the
// whole list read as the window reads it.

#include "AndamentoGravado.h"
#include "ScriptDaNuvem.h"
#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "devices/Sincronia.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cstdint>
#include <utility>

namespace sincronia {

using devices::ModoDeLeitura;

// Devices of other schools: eight-digit phone keys that no phone here ends with.
inline const QString outrasEscolas = QStringLiteral(
    "insert into cadaparelho (imei, tel, responsavel)"
    " select concat('99', seq), concat('(11) 7', lpad(seq, 7, '0')), concat('OUTRO ', seq % 97) from seq_1_to_%1");

class SincroniaTest : public testing::Test {
protected:
    SincroniaTest()
    {
        const QString escola =
            QStringLiteral("insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
                           "insert into cadcliente (codcli, cliente, telpai, telmae, resp_celular) values"
                           " (1, 'ANA', '98765-4321', NULL, NULL), (2, 'BIA', '98765-4321', '3222-0000', NULL),"
                           " (3, 'CAIO', NULL, NULL, '91234-5678'), (4, 'DANI', '5555-0001', '5555-0002', NULL);"
                           "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1), (2, %1, 1),"
                           " (3, %1, 1), (4, %1, 1)")
                .arg(QDate::currentDate().year());
        for (support::TestDatabases* copia : {&dbs, &twin})
            copia->local(escola);
        // Each name once among this school's devices: the order of equal
        // names is the server's own (see EqualNames).
        nasDuas(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values"
                               " ('351', '91 98765-4321', 'ANA'), ('352', '(91) 3222-0000', 'BIA'),"
                               " ('353', '91234-5678', 'CAIO'), ('354', '91234-5678', 'CAIO NOVO'),"
                               " ('', '5555-0001', 'DANI')"));
        // Other schools' devices, registered after these: more keys above
        // this school's than the margin that every run reads again.
        nasDuas(outrasEscolas.arg(3000));
        local.settings() = dbs.localSettings();
        local.connect();
        jobs::prepararTabelas(local);
    }

    void nasDuas(const QString& sql)
    {
        dbs.cloud(sql);
        twin.cloud(sql);
    }
    static QStringList vagas(support::TestDatabases& copia)
    {
        return copia.localRows(
            QStringLiteral("select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli"));
    }
    // The run under test, on a session of its own as each hourly run has.
    // `recebidos`: the bytes the cloud sent that session.
    devices::ResultadoDaSincronia sincronizar(std::uint64_t* recebidos = nullptr, const QString& periodo = ano())
    {
        db::Connection nuvem;
        nuvem.settings() = dbs.cloudSettings();
        nuvem.connect();
        const devices::ResultadoDaSincronia resultado =
            devices::Sincronia(local, nuvem, periodo, andamento, jobs::semConcorrencia()).executar();
        if (recebidos) {
            const db::ResultSet status = nuvem.query(QStringLiteral("show session status like 'Bytes_sent'"));
            *recebidos = status.value(0, 1)->toByteArray().toULongLong();
        }
        return resultado;
    }
    // Today's way on the twin: every device of the whole list.
    void listaInteira()
    {
        db::Connection outroLocal;
        db::Connection outraNuvem;
        outroLocal.settings() = twin.localSettings();
        outraNuvem.settings() = twin.cloudSettings();
        db::Query lista(QStringLiteral("qryLista"), outraNuvem);
        lista.setSql(devices::sqlPesquisa(QString()));
        lista.open();
        support::AndamentoGravado semJanela;
        devices::Aplicacao(outroLocal, ano(), semJanela, jobs::semConcorrencia()).aplicarLista(lista);
    }
    static QString ano() { return QString::number(QDate::currentDate().year()); }
    // The cloud's optional index script, run by the command-line client as
    // its administrator runs it, on the cloud under test. Returns the
    // client's exit status and output.
    std::pair<int, QString> indices()
    {
        return support::runCloudScript(dbs.cloudSettings(),
                                       QStringLiteral(PERALUZ_SOURCE_DIR "/packaging/cloud/indices.sql"));
    }
    void vencerLeituraCompleta()
    {
        dbs.local(QStringLiteral("update peraluz_aparelhos_nuvem set completa_em = completa_em - interval 2 day"));
    }

    support::TestDatabases dbs;
    support::TestDatabases twin;
    db::Connection local;
    support::AndamentoGravado andamento;
};

} // namespace sincronia
