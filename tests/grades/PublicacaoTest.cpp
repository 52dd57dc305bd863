// The grade publication as a job of its own: the school's connections in,
// the cloud's rows and the job's progress out, no window anywhere.

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Publicacao.h"
#include "jobs/Falhas.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

#include <atomic>
#include <ostream>
#include <thread>

namespace {

class PublicacaoTest : public testing::Test {
protected:
    PublicacaoTest()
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
        dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'),"
                                 " ('01234567000195', 'ANTIGA')"));
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        local.connect();
        nuvem.connect();
    }

    QStringList daEscola()
    {
        return dbs.cloudRows(QStringLiteral(
            "select cliente, disciplina from notas where cnpj = '01234567000195' order by cliente, disciplina"));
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
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    publicacao.executar(QString::number(year));

    EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("ANA|Matematica"),
                                       QStringLiteral("BRUNO|Fisica")}));
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
    EXPECT_EQ(publicacao.resultado().extraidas, 3u);
    EXPECT_TRUE(publicacao.resultado().recusadas.empty());
    EXPECT_EQ(andamento.linhas,
              (QStringList{QStringLiteral("inicio 3"),
                           QStringLiteral("rotulos ALUNO.....: BRUNO/DISCIPLINA: Física/TURMA.....: 1º ANO A"),
                           QStringLiteral("posicao 3")}));
}

TEST_F(PublicacaoTest, ARefusedRowIsReportedWithItsStatementAndTheRestGo)
{
    dbs.cloudStatement(QStringLiteral(
        "create trigger recusa before insert on notas for each row"
        " begin if new.disciplina = 'Matematica' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    publicacao.executar(QString::number(year));

    EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("BRUNO|Fisica")}));
    ASSERT_EQ(publicacao.resultado().recusadas.size(), 1u);
    const QStringList& insert = publicacao.resultado().recusadas.front();
    EXPECT_EQ(insert.value(0), QStringLiteral("insert into notas "));
    EXPECT_TRUE(insert.contains(QStringLiteral(",  disciplina='Matematica'")))
        << insert.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(andamento.recusadas, QStringList{insert.join(QLatin1Char('\n'))});
}

// The window closing while the rows travel: the job ends without a word of
// its own, and the cloud keeps the school's grades as they were.
TEST_F(PublicacaoTest, EndedWhileSendingItLeavesTheCloudAsItWas)
{
    andamento.abortarNoEvento = 2;
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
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
    outra.execute(
        QStringLiteral("insert into notas (cnpj, cliente, disciplina) values ('01234567000195', 'ANA', 'Fisica'),"
                       " ('01234567000195', 'ANA', 'Matematica'), ('01234567000195', 'BRUNO', 'Fisica')"));

    // The other run commits once this one's delete, by the keys it read
    // before, waits for it.
    std::atomic<bool> esperou = false;
    std::thread confirmacao([&] {
        esperou = dbs.untilSessions(QStringLiteral("INFO like 'delete from notas where % in (%'"));
        outra.commit();
    });
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    QString falha;
    try {
        publicacao.executar(QString::number(year));
    } catch (const db::Error& error) {
        falha = error.message();
    }
    confirmacao.join();

    ASSERT_TRUE(esperou) << "the delete never waited for the other run; " << falha.toStdString()
                         << daEscola().join(QLatin1Char(';')).toStdString();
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
        grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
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

// Something else writes the school's rows while the publication runs: here
// a session of its own, which commits a row of the school while one of our
// statements waits for a lock. Committing on top of it would leave a set of
// grades that is neither the previous one nor ours.
struct Intrusao {
    const char* name;
    // What the cloud's own trigger does to our rows besides waiting.
    const char* gatilho;
    QStringList depois; // the school's rows once the publication is over
};

void PrintTo(const Intrusao& c, std::ostream* out)
{
    *out << c.name;
}

class PublicacaoIntrusa : public PublicacaoTest, public testing::WithParamInterface<Intrusao> {};

TEST_P(PublicacaoIntrusa, IsNotCommittedAndTheSchoolKeepsWhatItHad)
{
    const Intrusao& c = GetParam();
    dbs.cloud(QStringLiteral("create table tranca (id int primary key) engine=InnoDB; insert into tranca values (1)"));
    dbs.cloudStatement(
        QStringLiteral(
            "create trigger espera before insert on notas for each row begin"
            " if new.cliente = 'BRUNO' then select id into @espera from tranca where id = 1 for update; end if;"
            " %1 end")
            .arg(QLatin1String(c.gatilho)));
    db::Connection trava;
    trava.settings() = dbs.cloudSettings();
    trava.begin(db::Connection::Isolation::ReadCommitted);
    trava.execute(QStringLiteral("select id from tranca where id = 1 for update"));

    // Once our statement waits, another session commits a row of the school,
    // and the lock is let go.
    std::atomic<bool> esperou = false;
    std::thread intrusa([&] {
        esperou = dbs.untilSessions(QStringLiteral("INFO like 'select id into @espera %'"));
        db::Connection outra;
        outra.settings() = dbs.cloudSettings();
        outra.execute(QStringLiteral("insert into notas (cnpj, cliente) values ('01234567000195', 'INTRUSA')"));
        trava.rollback();
    });
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    QString falha;
    try {
        publicacao.executar(QString::number(year));
    } catch (const db::Error& error) {
        falha = error.message();
    }
    intrusa.join();

    ASSERT_TRUE(esperou) << "the publication never waited; " << falha.toStdString();
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
    EXPECT_FALSE(nuvem.inTransaction());
    // Either the publication saw the other session's row before committing
    // and left the school's rows as they were, the intruder's included; or
    // the cloud gave up on it (a deadlock with that session) and it went
    // again from the start, seeing that row as one of the school's to
    // replace: then the school's rows are exactly ours. Nothing in between.
    const qsizetype tentativas = andamento.linhas.filter(QRegularExpression(QStringLiteral("^inicio "))).size();
    if (falha.isEmpty()) {
        EXPECT_GT(tentativas, 1) << "committed on its first try, over the other session's row";
        EXPECT_EQ(daEscola(), (QStringList{QStringLiteral("ANA|Fisica"), QStringLiteral("ANA|Matematica"),
                                           QStringLiteral("BRUNO|Fisica")}));
        return;
    }
    EXPECT_TRUE(falha.startsWith(QStringLiteral("As notas da escola na nuvem não conferem com as enviadas")))
        << falha.toStdString();
    EXPECT_TRUE(falha.endsWith(QStringLiteral(" Nenhuma nota foi alterada na nuvem."))) << falha.toStdString();
    EXPECT_EQ(daEscola(), c.depois) << "after " << tentativas << " attempt(s)";
}

INSTANTIATE_TEST_SUITE_P(
    Intrusoes, PublicacaoIntrusa,
    testing::Values(
        Intrusao{"aRowMore", "", {QStringLiteral("ANTIGA|NULL"), QStringLiteral("INTRUSA|NULL")}},
        // As many rows as ours, but one of ours went to another school: only
        // the values tell.
        Intrusao{
            "asManyRowsButOneOfOursElsewhere",
            "if new.cliente = 'ANA' and new.disciplina = 'Matematica' then set new.cnpj = '11111111000111'; end if;",
            {QStringLiteral("ANTIGA|NULL"), QStringLiteral("INTRUSA|NULL")}}),
    support::CaseName());

// The cloud stores our text in columns of its own types: a grade as a
// decimal, a class name in a CHAR without its trailing blanks, the school
// year as a number, a value too long for its column refused. What it keeps
// is what the publication meant to leave, and the run commits.
struct Conversao {
    const char* name;
    const char* nuvem; // how the cloud's table differs
    const char* local; // how the school's data differs
    QStringList depois;
    std::size_t recusadas;
};

void PrintTo(const Conversao& c, std::ostream* out)
{
    *out << c.name;
}

class PublicacaoConvertida : public PublicacaoTest, public testing::WithParamInterface<Conversao> {};

TEST_P(PublicacaoConvertida, CommitsWhatTheCloudStored)
{
    const Conversao& c = GetParam();
    if (*c.nuvem)
        dbs.cloud(QLatin1String(c.nuvem));
    if (*c.local)
        dbs.local(QLatin1String(c.local));
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    try {
        publicacao.executar(QString::number(year));
    } catch (const db::Error& error) {
        FAIL() << error.message().toStdString();
    }
    EXPECT_EQ(dbs.cloudRows(
                  QStringLiteral("select cliente, disciplina, m1, turma, codperiodo, DtDigBimestre1 from notas"
                                 " where cnpj = '01234567000195' order by cliente, disciplina")),
              c.depois);
    EXPECT_EQ(publicacao.resultado().recusadas.size(), c.recusadas);
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
}

const QString anoLetivo = QString::number(QDate::currentDate().year());

INSTANTIATE_TEST_SUITE_P(
    Conversoes, PublicacaoConvertida,
    testing::Values(
        Conversao{"asTheTableIs",
                  "",
                  "",
                  {QStringLiteral("ANA|Fisica|7.00|1  ANO A|%1|%1-04-12").arg(anoLetivo),
                   QStringLiteral("ANA|Matematica|6.00|1  ANO A|%1|%1-04-12").arg(anoLetivo),
                   QStringLiteral("BRUNO|Fisica|9.00|1  ANO A|%1|%1-04-12").arg(anoLetivo)},
                  0},
        Conversao{
            "decimalsWithMorePlacesACharWithBlanksAndTheYearAsText",
            "alter table notas modify m1 decimal(6,3), modify turma char(60), modify codperiodo varchar(10)",
            "update notas set m1 = 7.25 where codcli = 1 and coddisciplina = 1; update cadturmas set turma = 'PRIMEIRO A   '",
            {QStringLiteral("ANA|Fisica|7.250|PRIMEIRO A|%1|%1-04-12").arg(anoLetivo),
             QStringLiteral("ANA|Matematica|6.000|PRIMEIRO A|%1|%1-04-12").arg(anoLetivo),
             QStringLiteral("BRUNO|Fisica|9.000|PRIMEIRO A|%1|%1-04-12").arg(anoLetivo)},
            0},
        Conversao{
            "aGradeRoundedAFloatAndADateAsText",
            "alter table notas modify m1 decimal(4,1), modify media float, modify DtDigBimestre1 varchar(20)",
            "update notas set m1 = 7.25, media = 7.3 where codcli = 1 and coddisciplina = 1",
            {QStringLiteral("ANA|Fisica|7.3|1  ANO A|%1|%2").arg(anoLetivo, anoLetivo + QStringLiteral("0412")),
             QStringLiteral("ANA|Matematica|6.0|1  ANO A|%1|%2").arg(anoLetivo, anoLetivo + QStringLiteral("0412")),
             QStringLiteral("BRUNO|Fisica|9.0|1  ANO A|%1|%2").arg(anoLetivo, anoLetivo + QStringLiteral("0412"))},
            0},
        Conversao{"aNameTooLongForItsColumnIsRefused",
                  "alter table notas modify cliente varchar(12)",
                  "update cadcliente set cliente = 'BRUNO DE ALMEIDA' where codcli = 2",
                  {QStringLiteral("ANA|Fisica|7.00|1  ANO A|%1|%1-04-12").arg(anoLetivo),
                   QStringLiteral("ANA|Matematica|6.00|1  ANO A|%1|%1-04-12").arg(anoLetivo)},
                  1}),
    support::CaseName());

TEST_F(PublicacaoTest, ASchoolWithOnlyZerosInItsCnpjIsAWarningAndTouchesNothing)
{
    dbs.local(QStringLiteral("update cadempresa set cnpj = '000.000.000/0000-00'"));
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    EXPECT_THROW(publicacao.executar(QString::number(year)), OperatorWarning);
    EXPECT_EQ(daEscola(), QStringList{QStringLiteral("ANTIGA|NULL")});
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
    EXPECT_TRUE(andamento.linhas.isEmpty());
}

// An error that the cloud would give every row alike is no refusal of a row:
// a cloud user without the right to insert, a server that takes no writes,
// one that will not log a READ COMMITTED write, a lock, a server shutting
// down. The run ends with the cloud's error and lists nothing as refused; in
// a transaction the school's grades stay as they were, and without one the
// delete that went before stays.
struct ErroDaNuvem {
    const char* name;
    unsigned codigo;
    // A cloud user that may read and delete but not insert; otherwise a
    // trigger answers every insert with `codigo`.
    bool semInsert;
    const char* nuvem; // how the cloud's table differs
    QStringList depois;
};

void PrintTo(const ErroDaNuvem& c, std::ostream* out)
{
    *out << c.name;
}

class PublicacaoErroDaNuvem : public PublicacaoTest, public testing::WithParamInterface<ErroDaNuvem> {};

TEST_P(PublicacaoErroDaNuvem, EndsTheRunWithTheCloudsErrorAndListsNoRow)
{
    const ErroDaNuvem& c = GetParam();
    if (*c.nuvem)
        dbs.cloud(QLatin1String(c.nuvem));
    if (c.semInsert) {
        nuvem.disconnect();
        nuvem.settings() = dbs.cloudUserWith(QStringLiteral("SELECT, DELETE"));
        nuvem.connect();
    } else {
        dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on notas for each row"
                                          " signal sqlstate 'HY000' set message_text = 'sem gravar', mysql_errno = %1")
                               .arg(c.codigo));
    }
    grades::Publicacao publicacao(local, nuvem, andamento, jobs::semConcorrencia());
    try {
        publicacao.executar(QString::number(year));
        ADD_FAILURE() << "the run ended without an error, " << publicacao.resultado().recusadas.size()
                      << " row(s) refused";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), c.codigo) << error.message().toStdString();
    }
    EXPECT_TRUE(publicacao.resultado().recusadas.empty());
    EXPECT_TRUE(andamento.recusadas.isEmpty());
    EXPECT_EQ(daEscola(), c.depois);
    EXPECT_EQ(outras(), QStringList{QStringLiteral("OUTRA ESCOLA")});
}

INSTANTIATE_TEST_SUITE_P(
    ErrosDaNuvem, PublicacaoErroDaNuvem,
    testing::Values(
        ErroDaNuvem{"noInsertRight", 1142, true, "", {QStringLiteral("ANTIGA|NULL")}},
        ErroDaNuvem{"noInsertRightWithoutATransaction", 1142, true, "alter table notas engine = MyISAM", {}},
        ErroDaNuvem{"aReadOnlyServer", 1290, false, "", {QStringLiteral("ANTIGA|NULL")}},
        ErroDaNuvem{"aReadOnlyServerWithoutATransaction", 1290, false, "alter table notas engine = MyISAM", {}},
        ErroDaNuvem{"aReadOnlyEngine", 1836, false, "", {QStringLiteral("ANTIGA|NULL")}},
        ErroDaNuvem{"aStatementLogAtReadCommitted", 1665, false, "", {QStringLiteral("ANTIGA|NULL")}},
        ErroDaNuvem{"aDeadlockWithoutATransaction", 1213, false, "alter table notas engine = MyISAM", {}},
        ErroDaNuvem{"aServerShuttingDown", 1053, false, "", {QStringLiteral("ANTIGA|NULL")}}),
    support::CaseName());

} // namespace
