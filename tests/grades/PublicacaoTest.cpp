// The grade publication as a job of its own: the school's connections in,
// the cloud's rows and the job's progress out, no window anywhere.

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Publicacao.h"
#include "jobs/Falhas.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

class PublicacaoTest : public testing::Test {
protected:
    PublicacaoTest()
    {
        year = QDate::currentDate().year();
        dbs.local(QStringLiteral(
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
        dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'),"
                                 " ('01234567000195', 'ANTIGA')"));
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        local.connect();
        nuvem.connect();
    }

    QStringList daEscola()
    {
        return dbs.cloudRows(
            QStringLiteral("select cliente, disciplina from notas where cnpj = '01234567000195' order by cliente, disciplina"));
    }
    QStringList outras()
    {
        return dbs.cloudRows(QStringLiteral("select cliente from notas where cnpj <> '01234567000195' order by id"));
    }

    support::TestDatabases dbs;
    db::Connection local;
    db::Connection nuvem;
    support::AndamentoGravado andamento;
    int year = 0;
};

TEST_F(PublicacaoTest, ReplacesTheSchoolsRowsAndShowsHowFarItWent)
{
    grades::Publicacao publicacao(local, nuvem, andamento);
    publicacao.executar(QString::number(year));

    EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("ANA|Matematica"),
                                       QStringLiteral("BRUNO|Fisica")}));
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
    EXPECT_EQ(publicacao.resultado().extraidas, 3u);
    EXPECT_TRUE(publicacao.resultado().recusadas.empty());
    EXPECT_EQ(andamento.linhas,
              (QStringList{QStringLiteral("inicio 3"), QStringLiteral("rotulos ALUNO.....: BRUNO/DISCIPLINA: Física/TURMA.....: 1º ANO A"),
                           QStringLiteral("posicao 3")}));
}

TEST_F(PublicacaoTest, ARefusedRowIsReportedWithItsStatementAndTheRestGo)
{
    dbs.cloudStatement(QStringLiteral(
        "create trigger recusa before insert on notas for each row"
        " begin if new.disciplina = 'Matematica' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    grades::Publicacao publicacao(local, nuvem, andamento);
    publicacao.executar(QString::number(year));

    EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("BRUNO|Fisica")}));
    ASSERT_EQ(publicacao.resultado().recusadas.size(), 1u);
    const QStringList& insert = publicacao.resultado().recusadas.front();
    EXPECT_EQ(insert.value(0), QStringLiteral("insert into notas "));
    EXPECT_TRUE(insert.contains(QStringLiteral(",  disciplina='Matematica'"))) << insert.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(andamento.recusadas, QStringList{insert.join(QLatin1Char('\n'))});
}

// The window closing while the rows travel: the job ends without a word of
// its own, and the cloud keeps the school's grades as they were.
TEST_F(PublicacaoTest, EndedWhileSendingItLeavesTheCloudAsItWas)
{
    andamento.abortarNoEvento = 2;
    grades::Publicacao publicacao(local, nuvem, andamento);
    EXPECT_THROW(publicacao.executar(QString::number(year)), SilentAbort);
    EXPECT_EQ(andamento.eventosVistos, 2);
    EXPECT_EQ(daEscola(), QStringList{QStringLiteral("ANTIGA|NULL")});
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
    EXPECT_FALSE(nuvem.inTransaction());
}

// Two runs of the same school at once (the window's hourly run and the
// server's timer, say). This one reads the school's keys while the other's
// transaction has already replaced them, and its delete waits for that
// transaction; once the other commits, the delete finds none of the keys.
// Going on would leave the school's grades twice.
TEST_F(PublicacaoTest, KeysAnotherRunReplacedMeanwhileEndItAndLeaveTheGradesOnce)
{
    db::Connection outra;
    outra.settings() = dbs.cloudSettings();
    outra.begin(db::Connection::Isolation::ReadCommitted);
    outra.execute(QStringLiteral("delete from notas where cnpj = '01234567000195'"));
    outra.execute(QStringLiteral("insert into notas (cnpj, cliente, disciplina) values ('01234567000195', 'ANA', 'Fisica'),"
                                 " ('01234567000195', 'ANA', 'Matematica'), ('01234567000195', 'BRUNO', 'Fisica')"));

    // The other run commits once this one's delete, by the keys it read
    // before, waits for it.
    std::atomic<bool> esperou = false;
    std::thread confirmacao([&] {
        db::Connection observador;
        observador.settings() = support::testServer();
        for (int tentativa = 0; tentativa < 200 && !esperou; ++tentativa) {
            const db::ResultSet esperando = observador.query(
                QStringLiteral("select count(*) from information_schema.PROCESSLIST where INFO like 'delete from notas where % in (%'"));
            esperou = esperando.value(0, 0)->toByteArray() != "0";
            if (!esperou)
                QThread::msleep(50);
        }
        outra.commit();
    });
    grades::Publicacao publicacao(local, nuvem, andamento);
    QString falha;
    try {
        publicacao.executar(QString::number(year));
    } catch (const db::Error& error) {
        falha = error.message();
    }
    confirmacao.join();

    ASSERT_TRUE(esperou) << "the delete never waited for the other run; " << falha.toStdString() << daEscola().join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(falha.endsWith(QStringLiteral("Nenhuma nota foi alterada na nuvem."))) << falha.toStdString();
    EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("ANA|Matematica"),
                                       QStringLiteral("BRUNO|Fisica")}));
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
}

// A cloud whose key is sixteen bytes of any kind: not text, not even UTF-8,
// with a zero, an apostrophe and a backslash among them. The keys read
// must find their rows again, so that each run replaces the school's grades.
TEST_F(PublicacaoTest, KeysOfAnyBytesFindTheirRowsAgainRunAfterRun)
{
    dbs.cloud(QStringLiteral(
        "delete from notas;"
        "alter table notas drop column id;"
        "alter table notas add column id binary(16) not null"
        " default (concat(x'00275cff', left(unhex(replace(uuid(), '-', '')), 12))) first, add primary key (id);"
        "insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'), ('01234567000195', 'ANTIGA')"));
    ASSERT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from notas where hex(id) like '00275CFF%'")),
              QStringList{QStringLiteral("2")});

    for (int run = 1; run <= 2; ++run) {
        grades::Publicacao publicacao(local, nuvem, andamento);
        try {
            publicacao.executar(QString::number(year));
        } catch (const db::Error& error) {
            ADD_FAILURE() << "run " << run << ": " << error.message().toStdString();
        }
        EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("ANA|Matematica"),
                                           QStringLiteral("BRUNO|Fisica")}))
            << "run " << run;
        EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")}) << "run " << run;
    }
}

TEST_F(PublicacaoTest, ASchoolWithOnlyZerosInItsCnpjIsAWarningAndTouchesNothing)
{
    dbs.local(QStringLiteral("update cadempresa set cnpj = '000.000.000/0000-00'"));
    grades::Publicacao publicacao(local, nuvem, andamento);
    EXPECT_THROW(publicacao.executar(QString::number(year)), OperatorWarning);
    EXPECT_EQ(daEscola(), QStringList{QStringLiteral("ANTIGA|NULL")});
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
    EXPECT_TRUE(andamento.linhas.isEmpty());
}

} // namespace
