// Uploading the pending announcements as a job of its own: the school's and
// the cloud's connections in, rows in the cloud and marked as sent out, no
// window anywhere.

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/EmVoo.h"
#include "announcements/Envio.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class EnvioTest : public testing::Test {
protected:
    EnvioTest()
    {
        dbs.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                                 "alter table cadcomunicado add envioImediato char(1) default 'N'"));
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        local.connect();
        jobs::prepararTabelas(local);
    }

    void pending(const QString& imei)
    {
        dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, Ativo, CodCli, IMEI, cnpj, envioImediato, Enviado)"
                                 " values ('Prova amanhã', 'S', 1, '%1', '1', 'S', 'N')")
                      .arg(imei));
    }
    QStringList local_rows()
    {
        return dbs.localRows(QStringLiteral("select IMEI, Enviado from cadcomunicado order by codcomunicado"));
    }
    QStringList inTheCloud() { return dbs.cloudRows(QStringLiteral("select IMEI from cadcomunicado order by id")); }

    support::TestDatabases dbs;
    db::Connection local;
    db::Connection nuvem;
    QTemporaryDir pasta;
    support::AndamentoGravado andamento;
};

TEST_F(EnvioTest, EveryPendingRowGoesOnceAndIsMarkedAndTheRecordIsGone)
{
    for (const char* imei : {"351111", "352222", "353333"})
        pending(QLatin1String(imei));
    const QString registro = pasta.filePath(QStringLiteral("em-voo.json"));
    announcements::Envio envio(local, nuvem, registro, andamento, jobs::semConcorrencia());
    envio.executar();

    EXPECT_EQ(envio.pendentes(), 3u);
    EXPECT_EQ(inTheCloud(), (QStringList{QStringLiteral("351111"), QStringLiteral("352222"), QStringLiteral("353333")}));
    EXPECT_EQ(local_rows(), (QStringList{QStringLiteral("351111|S"), QStringLiteral("352222|S"), QStringLiteral("353333|S")}));
    EXPECT_FALSE(QFileInfo::exists(registro));
    EXPECT_EQ(andamento.linhas.first(), QStringLiteral("inicio 3"));
    EXPECT_EQ(andamento.linhas.last(), QStringLiteral("posicao 3"));

    // Nothing pending any more: a second run sends nothing again.
    announcements::Envio(local, nuvem, registro, andamento, jobs::semConcorrencia()).executar();
    EXPECT_EQ(inTheCloud().size(), 3);
}

TEST_F(EnvioTest, ARefusedRowStopsTheRunWithTheCloudsErrorAndItAndThoseAfterItWait)
{
    for (const char* imei : {"351111", "REJEITA", "353333"})
        pending(QLatin1String(imei));
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on cadcomunicado for each row"
                                      " begin if new.IMEI = 'REJEITA' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    announcements::Envio envio(local, nuvem, pasta.filePath(QStringLiteral("em-voo.json")), andamento, jobs::semConcorrencia());
    try {
        envio.executar();
        ADD_FAILURE() << "the refusal was not raised";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("recusado"));
    }
    EXPECT_EQ(local_rows(), (QStringList{QStringLiteral("351111|S"), QStringLiteral("REJEITA|N"), QStringLiteral("353333|N")}));
    EXPECT_EQ(inTheCloud(), QStringList{QStringLiteral("351111")});
}

TEST_F(EnvioTest, TheRecordOfRowsInFlightKeepsEveryByteAndNullAndIsGoneOnceRemoved)
{
    const announcements::RegistroEmVoo registro(local);
    EXPECT_EQ(registro.ler().size(), 0u);
    const db::Row row{QByteArrayLiteral("Reunião\r\n\"às\" 19h 😀"), std::nullopt, QByteArray(), QByteArray("\0\xff'\\", 4)};
    registro.gravar({{row, row}, {row, {}}});
    // Another session of the school's server sees it: another run, another machine.
    db::Connection outra;
    outra.settings() = dbs.localSettings();
    const auto lido = announcements::RegistroEmVoo(outra).ler();
    ASSERT_EQ(lido.size(), 2u);
    EXPECT_EQ(lido[0].local, row);
    EXPECT_EQ(lido[0].nuvem, row);
    EXPECT_EQ(lido[1].nuvem, db::Row());
    registro.apagar();
    EXPECT_FALSE(registro.existe());
}

TEST_F(EnvioTest, ARecordAnEarlierVersionLeftInAFileIsTakenInAndItsRowsAreNotSentTwice)
{
    // An earlier version recorded the row in its data folder, the cloud
    // stored it, and the run died before the marking.
    pending(QStringLiteral("351111"));
    pending(QStringLiteral("352222"));
    nuvem.connect();
    dbs.cloud(QStringLiteral("insert into cadcomunicado (Comunicado, Ativo, CodCli, IMEI, cnpj, envioImediato)"
                             " values ('Prova amanhã', 'S', '1', '351111', '1', 'S')"));
    const QString arquivo = announcements::registroEmVoo(pasta.path());
    {
        const QString identidade = QStringLiteral("[\"%1\",null,null,\"%2\",\"%3\",\"%4\"]")
                                       .arg(QString::fromLatin1(QByteArrayLiteral("Prova amanhã").toBase64()),
                                            QString::fromLatin1(QByteArray("1").toBase64()),
                                            QString::fromLatin1(QByteArray("1").toBase64()),
                                            QString::fromLatin1(QByteArray("351111").toBase64()));
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write(QStringLiteral("{\"versao\":1,\"lote\":[{\"local\":%1,\"nuvem\":%1}]}").arg(identidade).toUtf8());
    }
    announcements::Envio(local, nuvem, arquivo, andamento, jobs::semConcorrencia()).executar();
    EXPECT_EQ(inTheCloud(), (QStringList{QStringLiteral("351111"), QStringLiteral("352222")}));
    EXPECT_EQ(local_rows(), (QStringList{QStringLiteral("351111|S"), QStringLiteral("352222|S")}));
    EXPECT_FALSE(QFileInfo::exists(arquivo));
    EXPECT_FALSE(announcements::RegistroEmVoo(local).existe());
}

} // namespace
