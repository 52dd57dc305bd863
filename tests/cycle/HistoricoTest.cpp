// The record of every run, where the school's coordinator sees that the
// hourly runs work: --historico and --testar (the window's header: tests/app).

#include "CicloFixture.h"
#include "TestPrinting.h"

#include "cycle/Opcoes.h"
#include "jobs/Historico.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

namespace {

using namespace std::chrono_literals;
using cyclefixture::HeadlessRun;
using cyclefixture::runs;
using support::HeadlessProcess;

const QString cycleOrigin = QStringLiteral("execução automática (--ciclo)");

TEST_F(HeadlessRun, EachRunIsRecordedWithWhatItsJobsDidAndHowItEnded)
{
    queueAnnouncement();
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(runs(dbs), QStringList{cycleOrigin + QStringLiteral("|concluida|notas|1/1/1/1/0|com fim")});
    EXPECT_EQ(dbs.localRows(QStringLiteral("select concat(maquina, '|', sessao > 0, '|', fim >= inicio)"
                                           " from peraluz_execucoes")),
              QStringList{QSysInfo::machineHostName() + QStringLiteral("|1|1")});

    // A cloud that cannot be reached: the run fails in its first job, and
    // the record says where and why.
    configure([](db::ConnectionSettings&, db::ConnectionSettings& cloud) { cloud.port = 1; });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 1);
    EXPECT_EQ(runs(dbs).value(1), cycleOrigin + QStringLiteral("|falhou|imeis|-/-/-/-/-|com fim"));
    const QString why =
        dbs.localRows(QStringLiteral("select motivo from peraluz_execucoes order by id desc limit 1")).value(0);
    EXPECT_TRUE(why.startsWith(QStringLiteral("Can't connect"))) << why.toStdString();
    EXPECT_TRUE(err.contains(why)) << err.toStdString();

    // Every grade refused: a failure in the grades, with the count. The
    // grade changed since it was published, or nothing would be sent.
    configure();
    dbs.local(QStringLiteral("update notas set m1 = 3"));
    dbs.cloud(QStringLiteral("create trigger recusa before insert on notas for each row"
                             " signal sqlstate '45000' set message_text = 'recusado'"));
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 1);
    EXPECT_EQ(runs(dbs).value(2), cycleOrigin + QStringLiteral("|falhou|notas|1/0/0/0/1|com fim"));

    // The list, newest first, two lines a run.
    EXPECT_EQ(run({QStringLiteral("--historico"), QStringLiteral("--linhas=2")}), 0) << err.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Execuções do Peraluz no banco %1, a mais recente primeiro:")
                            .arg(dbs.localSettings().database));
    const QRegularExpression head(
        QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d até \\d\\d:\\d\\d:\\d\\d, %1 \\(usuário .+\\), %2$")
            .arg(QRegularExpression::escape(QSysInfo::machineHostName()), QRegularExpression::escape(cycleOrigin)));
    EXPECT_TRUE(head.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(lines[2],
              QStringLiteral("  falhou na publicação das notas: a nuvem recusou todas as 1 nota(s); 0 IMEI(s) "
                             "gravado(s) de 1 aparelho(s), 0 comunicado(s), 0 nota(s)"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("  falhou na gravação dos IMEIs: Can't connect")))
        << lines[4].toStdString();

    // And --testar tells the last one.
    EXPECT_EQ(run({QStringLiteral("--testar")}), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral(
        "\n  Última execução: \\d\\d/\\d\\d \\d\\d:\\d\\d, falhou na publicação das notas \\(.+, execução automática"))))
        << out.toStdString();
}

// The last device of the list wins a slot, so a device registered with a
// family's phone takes their slot from their own device: the rule stays, and
// the school is told whose slot changed hands, in the run's lines, in its
// record and in the list of runs.
TEST_F(HeadlessRun, ASlotTakenByAnotherDeviceIsToldAndRecorded)
{
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("deu lugar"))) << out.toStdString();
    dbs.cloud(
        QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('359999', '98765-4321', 'ZZZ')"));

    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("\n  aluno 1, IMEIPai: o IMEI 351111 deu lugar ao 359999 (outro aparelho com"
                                    " o mesmo final de telefone)\n")))
        << out.toStdString();
    EXPECT_EQ(dbs.localRows(QStringLiteral("select concat_ws('|', codcli, campo, antigo, novo) from peraluz_trocas"
                                           " where execucao = (select max(id) from peraluz_execucoes)")),
              QStringList{QStringLiteral("1|IMEIPai|351111|359999")});

    EXPECT_EQ(run({QStringLiteral("--historico"), QStringLiteral("--linhas=2")}), 0) << err.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(", 1 campo(s) de responsável tomado(s) por outro aparelho")))
        << lines[2].toStdString();
    EXPECT_FALSE(lines[4].contains(QStringLiteral("tomado"))) << lines[4].toStdString();

    // Nothing changes hands again: the slot holds the winner already.
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("deu lugar"))) << out.toStdString();
}

TEST_F(HeadlessRun, WithoutRunsTheListSaysSo)
{
    EXPECT_EQ(run({QStringLiteral("--historico")}), 0) << err.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("\n  nenhuma execução registrada (o histórico começa na primeira execução"
                                            " desta versão do Peraluz)\n")))
        << out.toStdString();
    EXPECT_EQ(err, QString());
}

// The record is a help: a school that gave the program's user rights table
// by table, before this table existed, keeps its runs working.
TEST_F(HeadlessRun, AServerThatRefusesTheRecordCostsTheRecordNotTheRun)
{
    queueAnnouncement();
    db::ConnectionSettings restricted = dbs.localUserWithGrants(
        {QStringLiteral("SELECT ON cadmatricula"), QStringLiteral("SELECT ON cadturmas"),
         QStringLiteral("SELECT ON caddisciplina"), QStringLiteral("SELECT ON notas"),
         QStringLiteral("SELECT ON cadparametos"), QStringLiteral("SELECT ON cadempresa"),
         QStringLiteral("SELECT, UPDATE ON cadcliente"),
         QStringLiteral("SELECT, INSERT, UPDATE, ALTER ON cadcomunicado"),
         QStringLiteral("CREATE, SELECT, INSERT, UPDATE ON peraluz_versao"),
         QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_trava"),
         QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_em_voo")});
    configure([&](db::ConnectionSettings& local, db::ConnectionSettings&) { local = restricted; });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("Concluído.\n"))) << out.toStdString();
    EXPECT_TRUE(
        err.startsWith(QStringLiteral("Atenção: esta execução não fica no histórico (peraluz --historico): CREATE"
                                      " command denied")))
        << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("precisa de CREATE, SELECT, INSERT, UPDATE e DELETE na tabela peraluz_execucoes")));
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111"));

    // The table made by someone else, and the user may only read it: the
    // run still goes on, told why.
    dbs.local(QStringLiteral("create table peraluz_execucoes (id int)"));
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("Atenção: esta execução não fica no histórico"))) << err.toStdString();
    EXPECT_EQ(run({QStringLiteral("--historico")}), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("O histórico de execuções (tabela peraluz_execucoes do banco ")))
        << err.toStdString();
}

// A run that is killed cannot write its end: its row is told from a run
// still going by the school's lock, which went with its session.
TEST_F(HeadlessRun, ARunKilledMidJobIsToldFromOneStillRunning)
{
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    // The students held by another session: the next run stops in its
    // first job, waiting for them.
    db::Connection holder(QStringLiteral("holder"));
    holder.settings() = dbs.localSettings();
    holder.execute(QStringLiteral("LOCK TABLES cadcliente WRITE"));
    peraluz.start({QStringLiteral("--ciclo")});
    const auto waiting = [&] {
        return dbs.localRows(
                      QStringLiteral("select count(*) from peraluz_execucoes where fim is null and etapa = 'imeis'"))
                   .value(0)
            == QStringLiteral("1");
    };
    for (int tries = 0; tries < 300 && !waiting(); ++tries)
        QThread::msleep(100);
    ASSERT_TRUE(waiting());
    HeadlessProcess lister(HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE)));
    ASSERT_TRUE(lister.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 30, 30}));
    HeadlessProcess::Result listed = lister.run({QStringLiteral("--historico")}, 60'000ms);
    EXPECT_TRUE(listed.out.contains(QStringLiteral("\n  em andamento em %1\n").arg(QSysInfo::machineHostName())))
        << listed.out.toStdString();

    peraluz.kill();
    holder.execute(QStringLiteral("UNLOCK TABLES"));
    // The server notices the dead session at once on loopback; the lock goes
    // with it.
    for (int tries = 0; tries < 100; ++tries) {
        listed = lister.run({QStringLiteral("--historico")}, 60'000ms);
        if (!listed.out.contains(QStringLiteral("em andamento")))
            break;
        QThread::msleep(100);
    }
    EXPECT_TRUE(listed.out.contains(QStringLiteral("\n  não terminou na gravação dos IMEIs (o programa foi encerrado ou"
                                                   " perdeu a conexão com o banco local)\n")))
        << listed.out.toStdString();
}

TEST_F(HeadlessRun, OnlyTheNewestThousandRunsAreKept)
{
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    dbs.local(QStringLiteral("insert into peraluz_execucoes (inicio, maquina, usuario, origem, sessao, resultado)"
                             " select now(), 'VELHA', 'u', 'o', 0, 'concluida' from seq_1_to_1000"));
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(dbs.localRows(QStringLiteral("select concat(count(*), '|', min(id), '|', sum(maquina <> 'VELHA'))"
                                           " from peraluz_execucoes")),
              QStringList{QStringLiteral("1000|3|1")});
}

// The command line, read by the toolkit's parser and told in Portuguese.
struct OptionsCase {
    const char* name;
    QStringList arguments;
    const char* problem; // empty: accepted
};

void PrintTo(const OptionsCase& c, std::ostream* out)
{
    *out << c.name;
}

class Options : public testing::TestWithParam<OptionsCase> {};

TEST_P(Options, AreReadOrRefusedWithTheReason)
{
    const OptionsCase& c = GetParam();
    const cycle::LeituraDasOpcoes lida = cycle::lerOpcoes(QStringList{QStringLiteral("peraluz")} + c.arguments);
    EXPECT_EQ(lida.problema, QString::fromUtf8(c.problem));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    testing::Values(
        OptionsCase{"yearAfterEquals", {"--ciclo", "--ano=2026"}, ""},
        OptionsCase{"waitAfterBlank", {"--ciclo", "--espera", "0"}, ""},
        OptionsCase{"listWithCount", {"--historico", "--linhas", "1000"}, ""}, OptionsCase{"helpAlone", {"-h"}, ""},
        OptionsCase{"unknown", {"--apagar-tudo"}, "Argumento inválido: --apagar-tudo"},
        OptionsCase{"positional", {"--ciclo", "agora"}, "Argumento inválido: agora"},
        OptionsCase{"valueOnAFlag", {"--ciclo=sim"}, "Argumento inválido: --ciclo=sim"},
        OptionsCase{"missingValue", {"--ciclo", "--ano"}, "Falta o valor de --ano."},
        OptionsCase{"twoModes", {"--ciclo", "--testar"}, "Use só uma de --ciclo, --testar, --historico e --leituras."},
        OptionsCase{"noMode", {"--ano", "2026"}, "Falta --ciclo (ou --testar, --historico ou --leituras)."},
        OptionsCase{"yearWithTheList", {"--historico", "--ano", "2026"}, "--ano e --espera só valem com --ciclo."},
        OptionsCase{"pauseWithoutCheck", {"--ciclo", "--pausa"}, "--pausa só vale com --testar."},
        OptionsCase{"countWithoutList", {"--ciclo", "--linhas", "5"}, "--linhas só vale com --historico."},
        OptionsCase{"countTooLarge",
                    {"--historico", "--linhas=1001"},
                    "--linhas deve ser um número entre 1 e 1000: 1001"},
        OptionsCase{"readingsWithDays", {"--leituras", "--dias=3650"}, ""},
        OptionsCase{"readingsAndList",
                    {"--leituras", "--historico"},
                    "Use só uma de --ciclo, --testar, --historico e --leituras."},
        OptionsCase{"daysWithoutReadings", {"--historico", "--dias", "7"}, "--dias só vale com --leituras."},
        OptionsCase{"noDays", {"--leituras", "--dias=0"}, "--dias deve ser um número entre 1 e 3650: 0"},
        OptionsCase{"tooManyDays", {"--leituras", "--dias", "3651"}, "--dias deve ser um número entre 1 e 3650: 3651"},
        OptionsCase{"daysNotANumber", {"--leituras", "--dias", "30d"}, "--dias deve ser um número entre 1 e 3650: 30d"},
        OptionsCase{"missingDays", {"--leituras", "--dias"}, "Falta o valor de --dias."},
        OptionsCase{"readingsToACsv", {"--leituras", "--csv", "lista.csv"}, ""},
        OptionsCase{"csvWithoutReadings", {"--historico", "--csv=lista.csv"}, "--csv só vale com --leituras."},
        OptionsCase{"missingCsv", {"--leituras", "--csv"}, "Falta o valor de --csv."},
        OptionsCase{"shortYear", {"--ciclo", "--ano", "26"}, "O ano deve ter quatro algarismos: 26"},
        OptionsCase{"negativeWait",
                    {"--ciclo", "--espera=-1"},
                    "A espera deve ser um número de segundos entre 0 e 86400: -1"}),
    support::CaseName());

} // namespace
