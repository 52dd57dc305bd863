// Uploading the pending announcements as a job of its own: the school's and
// the cloud's connections in, rows in the cloud and marked as sent out, no
// window anywhere.

#include "AndamentoGravado.h"
#include "HeldRow.h"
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

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>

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
        dbs.local(
            QStringLiteral("insert into cadcomunicado (Comunicado, Ativo, CodCli, IMEI, cnpj, envioImediato, Enviado)"
                           " values ('Prova amanhã', 'S', 1, '%1', '1', 'S', 'N')")
                .arg(imei));
    }
    QStringList local_rows()
    {
        return dbs.localRows(QStringLiteral("select IMEI, Enviado from cadcomunicado order by codcomunicado"));
    }
    QStringList inTheCloud() { return dbs.cloudRows(QStringLiteral("select IMEI from cadcomunicado order by id")); }

    // The cloud's first insert into cadcomunicado sleeps `seconds`, once: the
    // flag lives in a table that keeps it even when the insert is undone.
    void firstCloudInsertSleeps(int seconds)
    {
        dbs.cloud(QStringLiteral("create table pausou (n int) engine = MyISAM"));
        dbs.cloudStatement(
            QStringLiteral("create trigger lento after insert on cadcomunicado for each row"
                           " begin if not exists (select 1 from pausou) then insert into pausou values (1);"
                           " set @pausa = sleep(%1); end if; end")
                .arg(seconds));
    }

    // The short read timeout is for the run whose reply is lost; the run
    // after it, which must bring every row, waits as long as a loaded
    // server takes over any statement.
    void lineAnswersAgain()
    {
        nuvem.disconnect();
        nuvem.settings().readTimeout = 60;
    }

    // Waits until no session of the server is inserting into the cloud's
    // cadcomunicado any more, for at most a bound.
    void untilNoCloudInsertRuns()
    {
        dbs.untilSessions(QStringLiteral("INFO like 'insert into %cadcomunicado%'"), false, std::chrono::seconds(30));
    }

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
    EXPECT_EQ(inTheCloud(),
              (QStringList{QStringLiteral("351111"), QStringLiteral("352222"), QStringLiteral("353333")}));
    EXPECT_EQ(local_rows(),
              (QStringList{QStringLiteral("351111|S"), QStringLiteral("352222|S"), QStringLiteral("353333|S")}));
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
    EXPECT_EQ(andamento.linhas.first(), QStringLiteral("inicio 3"));
    EXPECT_EQ(andamento.linhas.last(), QStringLiteral("posicao 3"));

    // Nothing pending any more: a second run sends nothing again.
    announcements::Envio(local, nuvem, registro, andamento, jobs::semConcorrencia()).executar();
    EXPECT_EQ(inTheCloud().size(), 3);
}

TEST_F(EnvioTest, AStatementStillRunningAfterItsReplyWasLostIsNotRacedByTheQuestionAboutIt)
{
    // The client gives up on the first statement after a second; the cloud
    // goes on with it for four more, and would store its rows in the end.
    for (const char* imei : {"351111", "352222", "353333"})
        pending(QLatin1String(imei));
    firstCloudInsertSleeps(5);
    nuvem.settings().readTimeout = 1;
    const QString registro = pasta.filePath(QStringLiteral("em-voo.json"));
    announcements::Envio envio(local, nuvem, registro, andamento, jobs::semConcorrencia());
    try {
        envio.executar();
    } catch (const db::Error&) {
        // The run may end with the lost line; a later run picks up the record.
    }
    lineAnswersAgain();
    announcements::Envio(local, nuvem, registro, andamento, jobs::semConcorrencia()).executar();
    untilNoCloudInsertRuns();

    EXPECT_EQ(inTheCloud(),
              (QStringList{QStringLiteral("351111"), QStringLiteral("352222"), QStringLiteral("353333")}));
    EXPECT_EQ(local_rows(),
              (QStringList{QStringLiteral("351111|S"), QStringLiteral("352222|S"), QStringLiteral("353333|S")}));
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

// A record left by an earlier run names a cloud session; before the cloud
// is asked about the rows, that session is ended only if it is of the same
// server and still runs an insert into cadcomunicado. Another statement of
// the same user (every school shares it), or a session of another server
// that happens to have the same id, is left to finish.
struct RecordedSessionCase {
    const char* name;
    const char* statement; // what the session named in the record runs
    bool sameServer; // whether the record names this server
    bool ended; // whether its statement is cut short
};

void PrintTo(const RecordedSessionCase& c, std::ostream* out)
{
    *out << c.name;
}

// Calls `primeiraEspera` at the first call of eventos(), which a run makes
// once it has looked at the session of the record and waits for it.
class AndamentoQueEspera : public support::AndamentoGravado {
public:
    void eventos() override
    {
        if (primeiraEspera)
            std::exchange(primeiraEspera, nullptr)();
        AndamentoGravado::eventos();
    }

    std::function<void()> primeiraEspera;
};

class RecordedSession : public EnvioTest, public testing::WithParamInterface<RecordedSessionCase> {};

TEST_P(RecordedSession, IsEndedOnlyWhenItStillRunsTheInsertOnTheSameServer)
{
    pending(QStringLiteral("351111"));
    db::Connection outra;
    outra.settings() = dbs.cloudSettings();
    const db::SessionIdentity sessao = outra.schema().session();

    const db::Row identidade{
        QByteArrayLiteral("Prova amanhã"), std::nullopt, std::nullopt, QByteArrayLiteral("1"), QByteArrayLiteral("1"),
        QByteArrayLiteral("351111")};
    const QString registro = pasta.filePath(QStringLiteral("em-voo.json"));
    const db::SessionIdentity gravada{sessao.id,
                                      GetParam().sameServer ? sessao.server : QStringLiteral("outro:3306:9")};
    {
        // Written as the program writes its record, so that the run takes it up.
        QJsonArray valores;
        for (const db::Cell& valor : identidade)
            valores.append(valor ? QJsonValue(QString::fromLatin1(valor->toBase64())) : QJsonValue());
        const QJsonObject linha{{QStringLiteral("local"), valores},
                                {QStringLiteral("nuvem"), valores},
                                {QStringLiteral("sessao"), QString::number(gravada.id)},
                                {QStringLiteral("servidor"), gravada.server}};
        QFile arquivo(registro);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(
            QJsonDocument(QJsonObject{{QStringLiteral("versao"), 1}, {QStringLiteral("lote"), QJsonArray{linha}}})
                .toJson(QJsonDocument::Compact));
    }

    // The session's statement waits for a row the test holds, so that it
    // still runs whenever the run looks at it, however slow the machine.
    support::HeldRow trava(dbs, false);
    outra.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 600"));
    // Once it shows, it runs until the test lets go of the row.
    const QString rodando = QStringLiteral("ID = %1 and INFO is not null").arg(sessao.id);
    const QString statement = QString::fromLatin1(GetParam().statement).arg(db::quoted(dbs.cloudName()));
    std::optional<db::Error> falha;
    std::thread running([&] {
        try {
            outra.execute(statement);
        } catch (const db::Error& error) {
            falha = error;
        }
    });
    const bool comecou = dbs.untilSessions(rodando);

    // A statement the run must leave alone is let go once the run has
    // looked at it: the run waits for one of this server to end.
    AndamentoQueEspera espera;
    if (!GetParam().ended)
        espera.primeiraEspera = [&] { trava.release(); };
    try {
        announcements::Envio(local, nuvem, registro, espera, jobs::semConcorrencia()).executar();
    } catch (const db::Error& error) {
        ADD_FAILURE() << error.message().toStdString();
    }
    if (!GetParam().ended && trava.held()) {
        // Not waited for: still running as the run ends.
        EXPECT_TRUE(dbs.untilSessions(rodando, true, std::chrono::milliseconds(0)));
    }
    trava.release();
    running.join();

    ASSERT_TRUE(comecou) << "the session's statement never started";
    EXPECT_EQ(falha.has_value(), GetParam().ended) << (falha ? falha->message().toStdString() : std::string());
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select IMEI from cadcomunicado where IMEI = '351111'")),
              QStringList{QStringLiteral("351111")});
    EXPECT_EQ(local_rows(), QStringList{QStringLiteral("351111|S")});
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RecordedSession,
    testing::Values(
        RecordedSessionCase{
            "theInsertOnTheSameServer",
            "INSERT INTO %1.`cadcomunicado` (`Comunicado`, `IMEI`) SELECT 'outro', `id` FROM %1.`tranca`", true, true},
        RecordedSessionCase{"anotherStatementOfTheSameUser",
                            "INSERT INTO %1.`notas` (`fantasia`) SELECT `id` FROM %1.`tranca`", true, false},
        RecordedSessionCase{
            "theInsertOnAnotherServer",
            "INSERT INTO %1.`cadcomunicado` (`Comunicado`, `IMEI`) SELECT 'outro', `id` FROM %1.`tranca`", false,
            false}),
    support::CaseName());

// The cloud's column may keep a value otherwise than the text it was sent:
// with fractions of a second, without trailing blanks, with zeros in front.
// A reply lost after the cloud stored the rows must still find them there.
struct CloudColumnCase {
    const char* name;
    const char* cloud; // how the cloud's table differs
    const char* local; // the pending rows' values to match
};

void PrintTo(const CloudColumnCase& c, std::ostream* out)
{
    *out << c.name;
}

class CloudColumn : public EnvioTest, public testing::WithParamInterface<CloudColumnCase> {};

TEST_P(CloudColumn, HoldingTheRowsOfALostReplyKeepsThemFromGoingTwice)
{
    for (const char* imei : {"351111", "352222", "353333"})
        pending(QLatin1String(imei));
    dbs.local(QStringLiteral("update cadcomunicado set dtComunicado = '2026-12-14', HrComunicado = '14:05:09'"));
    if (*GetParam().local)
        dbs.local(QString::fromLatin1(GetParam().local));
    if (*GetParam().cloud)
        dbs.cloud(QString::fromLatin1(GetParam().cloud));
    firstCloudInsertSleeps(3);
    nuvem.settings().readTimeout = 1;
    const QString registro = pasta.filePath(QStringLiteral("em-voo.json"));
    try {
        announcements::Envio(local, nuvem, registro, andamento, jobs::semConcorrencia()).executar();
    } catch (const db::Error&) {
        // The run may end with the lost line; a later run picks up the record.
    }
    lineAnswersAgain();
    announcements::Envio(local, nuvem, registro, andamento, jobs::semConcorrencia()).executar();
    untilNoCloudInsertRuns();

    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select trim(IMEI) from cadcomunicado order by id")),
              (QStringList{QStringLiteral("351111"), QStringLiteral("352222"), QStringLiteral("353333")}));
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Enviado from cadcomunicado")),
              (QStringList{QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("S")}));
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

INSTANTIATE_TEST_SUITE_P(
    Types, CloudColumn,
    testing::Values(
        CloudColumnCase{"sameTypes", "", ""},
        CloudColumnCase{"timeWithMilliseconds", "alter table cadcomunicado modify HrComunicado time(3)", ""},
        CloudColumnCase{"dateTimeWithMicroseconds", "alter table cadcomunicado modify dtComunicado datetime(6)", ""},
        CloudColumnCase{"charWithoutTheTrailingBlanks", "alter table cadcomunicado modify IMEI char(60)",
                        "update cadcomunicado set IMEI = concat(IMEI, '  ')"},
        CloudColumnCase{"zeroFilled", "alter table cadcomunicado modify CodCli int(8) zerofill", ""}),
    support::CaseName());

TEST_F(EnvioTest, ARefusedRowStopsTheRunWithTheCloudsErrorAndItAndThoseAfterItWait)
{
    for (const char* imei : {"351111", "REJEITA", "353333"})
        pending(QLatin1String(imei));
    dbs.cloudStatement(QStringLiteral(
        "create trigger recusa before insert on cadcomunicado for each row"
        " begin if new.IMEI = 'REJEITA' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    announcements::Envio envio(local, nuvem, pasta.filePath(QStringLiteral("em-voo.json")), andamento,
                               jobs::semConcorrencia());
    try {
        envio.executar();
        ADD_FAILURE() << "the refusal was not raised";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("recusado"));
    }
    EXPECT_EQ(local_rows(),
              (QStringList{QStringLiteral("351111|S"), QStringLiteral("REJEITA|N"), QStringLiteral("353333|N")}));
    EXPECT_EQ(inTheCloud(), QStringList{QStringLiteral("351111")});
}

TEST_F(EnvioTest, TheRecordOfRowsInFlightKeepsEveryByteAndNullAndIsGoneOnceRemoved)
{
    const announcements::LoteEmVoo registro(local);
    EXPECT_EQ(registro.ler().size(), 0u);
    const db::Row row{QByteArrayLiteral("Reunião\r\n\"às\" 19h 😀"), std::nullopt, QByteArray(),
                      QByteArray("\0\xff'\\", 4)};
    registro.gravar({{row, row}, {row, {}}});
    // Another session of the school's server sees it: another run, another machine.
    db::Connection outra;
    outra.settings() = dbs.localSettings();
    const auto lido = announcements::LoteEmVoo(outra).ler();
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
    const QString arquivo = announcements::arquivoAntigoEmVoo(pasta.path());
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
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

// An error that the cloud would give every row alike refuses the upload, not
// a row: the run ends with the cloud's error at once, without sending the
// rows again one by one, and they all stay pending. A trigger keeps, in a
// table without transactions, each row the cloud was asked to store.
struct ErroDaNuvem {
    const char* name;
    unsigned codigo;
    bool semInsert; // a cloud user that may read but not insert
};

void PrintTo(const ErroDaNuvem& c, std::ostream* out)
{
    *out << c.name;
}

class EnvioErroDaNuvem : public EnvioTest, public testing::WithParamInterface<ErroDaNuvem> {};

TEST_P(EnvioErroDaNuvem, EndsTheRunWithTheCloudsErrorAndEveryRowWaits)
{
    const ErroDaNuvem& c = GetParam();
    for (const char* imei : {"351111", "352222", "353333"})
        pending(QLatin1String(imei));
    dbs.cloud(QStringLiteral("create table tentativas (IMEI varchar(60)) engine = MyISAM"));
    if (c.semInsert) {
        nuvem.settings() = dbs.cloudUserWith(QStringLiteral("SELECT, UPDATE, DELETE"));
    } else {
        dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on cadcomunicado for each row begin"
                                          " insert into tentativas values (new.IMEI);"
                                          " signal sqlstate 'HY000' set message_text = 'sem gravar', mysql_errno = %1;"
                                          " end")
                               .arg(c.codigo));
    }
    announcements::Envio envio(local, nuvem, pasta.filePath(QStringLiteral("em-voo.json")), andamento,
                               jobs::semConcorrencia());
    try {
        envio.executar();
        ADD_FAILURE() << "the run ended without an error";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), c.codigo) << error.message().toStdString();
    }
    EXPECT_EQ(envio.enviados(), 0u);
    EXPECT_EQ(local_rows(),
              (QStringList{QStringLiteral("351111|N"), QStringLiteral("352222|N"), QStringLiteral("353333|N")}));
    EXPECT_EQ(inTheCloud(), QStringList());
    if (!c.semInsert) {
        EXPECT_EQ(dbs.cloudRows(QStringLiteral("select IMEI from tentativas")), QStringList{QStringLiteral("351111")});
    }
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

INSTANTIATE_TEST_SUITE_P(
    ErrosDaNuvem, EnvioErroDaNuvem,
    testing::Values(ErroDaNuvem{"noInsertRight", 1142, true}, ErroDaNuvem{"anInsertRightRefused", 1142, false},
                    ErroDaNuvem{"aReadOnlyServer", 1290, false}, ErroDaNuvem{"aReadOnlyEngine", 1836, false},
                    ErroDaNuvem{"aStatementLogAtReadCommitted", 1665, false},
                    ErroDaNuvem{"aLockWaitTimeout", 1205, false}, ErroDaNuvem{"aDeadlock", 1213, false},
                    ErroDaNuvem{"aServerShuttingDown", 1053, false}),
    support::CaseName());

// The school's database restored from a copy taken before an upload: the
// rows that upload took are pending again. The next upload leaves every row
// in the cloud once, and every one marked.
struct Restauracao {
    const char* nome;
    int enviadasAntesDaCopia; // rows already in the cloud when the copy was taken
    int pendentesNaCopia; // rows the copy has pending, which an upload then sent
    int filadasDepois; // rows queued after the restore
    bool iguais; // all rows the same: one student listed several times
};

class RestauracaoDoBanco : public EnvioTest, public testing::WithParamInterface<Restauracao> {
protected:
    void queued(int numero, bool iguais)
    {
        const int n = iguais ? 0 : numero;
        dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli,"
                                 " IMEI, cnpj, envioImediato, Enviado) values ('Aviso %1', current_date - interval 1"
                                 " day, sec_to_time(%2 * 60), 'S', %1, 'IMEI-%1', '12345678000199', 'S', 'N')")
                      .arg(n)
                      .arg(numero));
    }
    void upload()
    {
        announcements::Envio(local, nuvem, pasta.filePath(QStringLiteral("em-voo.json")), andamento,
                             jobs::semConcorrencia())
            .executar();
    }
};

void PrintTo(const Restauracao& caso, std::ostream* os)
{
    *os << caso.nome;
}

TEST_P(RestauracaoDoBanco, LeavesEveryRowInTheCloudOnceAndMarked)
{
    const Restauracao& caso = GetParam();
    int numero = 0;
    for (int i = 0; i < caso.enviadasAntesDaCopia; ++i)
        queued(++numero, caso.iguais);
    upload();
    for (int i = 0; i < caso.pendentesNaCopia; ++i)
        queued(++numero, caso.iguais);
    dbs.local(QStringLiteral("create table copia select * from cadcomunicado"));
    upload();
    dbs.local(QStringLiteral("delete from cadcomunicado; insert into cadcomunicado select * from copia"));
    for (int i = 0; i < caso.filadasDepois; ++i)
        queued(++numero, caso.iguais);
    upload();

    const QString todas = QString::number(numero);
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado")), QStringList{todas});
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(distinct HrComunicado) from cadcomunicado")),
              QStringList{todas});
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where Enviado = 'S'")),
              QStringList{todas});
    EXPECT_FALSE(announcements::LoteEmVoo(local).existe());
}

INSTANTIATE_TEST_SUITE_P(Casos, RestauracaoDoBanco,
                         testing::Values(Restauracao{"EverythingPendingInTheCopy", 0, 3, 0, false},
                                         Restauracao{"SomeSentBeforeTheCopy", 2, 2, 0, false},
                                         Restauracao{"NewRowsQueuedAfterTheRestore", 1, 2, 2, false},
                                         Restauracao{"AStudentListedSeveralTimes", 1, 2, 1, true},
                                         Restauracao{"NothingSentSinceTheCopy", 2, 0, 1, false}),
                         [](const testing::TestParamInfo<Restauracao>& caso) { return std::string(caso.param.nome); });

} // namespace
