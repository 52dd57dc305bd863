// peraluz --testar: what a school's technician runs before going live. It
// must tell every right a run needs that the server denies, and write
// nothing.

#include "HeadlessProcess.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

using support::HeadlessProcess;

// The rights the example of docs/CONFIGURACAO.md gives each side, one grant a
// line.
const QStringList localGrants = {
    QStringLiteral("SELECT ON cadmatricula"),
    QStringLiteral("SELECT ON cadturmas"),
    QStringLiteral("SELECT ON caddisciplina"),
    QStringLiteral("SELECT ON notas"),
    QStringLiteral("SELECT ON cadparametos"),
    QStringLiteral("SELECT ON cadempresa"),
    QStringLiteral("SELECT, UPDATE ON cadcliente"),
    QStringLiteral("SELECT, INSERT, UPDATE, ALTER ON cadcomunicado"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE ON peraluz_versao"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_trava"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_em_voo"),
    QStringLiteral("CREATE, SELECT, INSERT, DELETE ON peraluz_aparelhos_nuvem"),
    QStringLiteral("CREATE, SELECT, INSERT, DELETE ON peraluz_aparelhos_vistos"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_execucoes"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE, DROP ON peraluz_notas_nuvem"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE, DROP ON peraluz_notas_alunos"),
    QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_leituras"),
    QStringLiteral("CREATE, SELECT, INSERT, DELETE ON peraluz_trocas"),
    QStringLiteral("CREATE, SELECT, INSERT ON peraluz_lembretes"),
    QStringLiteral("CREATE, SELECT, INSERT, DELETE ON peraluz_quadro"),
    QStringLiteral("CREATE, SELECT, INSERT, DELETE ON peraluz_quadro_leituras"),
    QStringLiteral("CREATE, SELECT, INSERT, DELETE ON peraluz_quadro_firmas"),
};
// Like the local list, these entries are matched as whole strings by the cases below, so rewording
// one means changing its case too.
const QStringList cloudGrants = {
    QStringLiteral("SELECT, DELETE ON cadaparelho"),
    QStringLiteral("SELECT, INSERT ON cadcomunicado"),
    QStringLiteral("SELECT, INSERT, DELETE ON notas"),
};

// Each test makes accounts with chosen rights, runs the real program with them and reads its
// report. The tables belong to the test's databases, so localState() can look at them with rights
// the program's account may lack.
class Testar : public testing::Test {
protected:
    Testar()
    {
        // The report prints the school's name and CNPJ from this row, and the first test looks for
        // them.
        dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95')"));
    }

    // Runs --testar with these two accounts; out and err without the times.
    int run(const db::ConnectionSettings& local, const db::ConnectionSettings& cloud)
    {
        // The settings are written again on each call, so one test can run the program several
        // times with different accounts.
        EXPECT_TRUE(peraluz.configure(local, cloud, {5, 30, 30}));
        const HeadlessProcess::Result result = peraluz.run({QStringLiteral("--testar")}, 60'000ms);
        EXPECT_TRUE(result.finished);
        out = result.out;
        err = result.err;
        // A crash gives -1, which no test expects, so it cannot pass for one of the program's own
        // exit codes.
        return result.exitStatus == QProcess::NormalExit ? result.exitCode : -1;
    }
    // The school's database as a run would find it: what --testar must not
    // have changed.
    QStringList localState()
    {
        // One line per table with its columns in order, so an added column changes a line and a
        // new table adds one. Rows are not looked at.
        return dbs.localRows(QStringLiteral(
            "select concat(table_name, ':', group_concat(column_name order by ordinal_position)) from "
            "information_schema.columns where table_schema = database() group by table_name order by table_name"));
    }

    support::TestDatabases dbs;
    HeadlessProcess peraluz{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
    // Hold the output of the last call to run() above. Calls made straight to peraluz.run() leave
    // them as they were.
    QString out;
    QString err;
};

TEST_F(Testar, TheReadmesRightsAreEnoughAndNothingIsWritten)
{
    // Taken before the program starts, to be compared once it has ended.
    const QStringList before = localState();
    // Neither account has more than its list, so a right the program starts to need and the lists
    // lack makes this fail.
    EXPECT_EQ(run(dbs.localUserWithGrants(localGrants), dbs.cloudUserWithGrants(cloudGrants)), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("PROBLEMA"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  escola: ESCOLA, CNPJ 12.345.678/0001-95\n"))) << out.toStdString();
    // The school's table lacks the two columns at this point. The report has to say that a run
    // will add them, without adding them itself.
    EXPECT_TRUE(out.contains(QStringLiteral("as colunas dtParaEnvio e envioImediato: faltam, e a primeira execução as "
                                            "acrescenta")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ainda não existem, e a primeira execução as cria"))) << out.toStdString();
    // One string across several lines, so it also fixes their order and that nothing comes between
    // them, down to the start of the line about the last run.
    EXPECT_TRUE(out.contains(
        QStringLiteral("  tabela peraluz_execucoes (o histórico das execuções): ainda não existe, e a"
                       " primeira execução a cria\n  tabelas peraluz_aparelhos_nuvem e"
                       " peraluz_aparelhos_vistos (a última leitura da lista de aparelhos): ainda não"
                       " existem, e a primeira execução as cria\n  tabelas peraluz_notas_nuvem e peraluz_notas_alunos"
                       " (a última publicação das notas): ainda não existem, e a primeira execução as"
                       " cria\n  tabela peraluz_leituras (o dia em que as leituras foram pedidas à nuvem): ainda"
                       " não existe, e a primeira execução a cria\n  Última execução: nenhuma execução registrada")))
        << out.toStdString();
    // The closing line must be the last thing printed.
    EXPECT_TRUE(out.endsWith(QStringLiteral("Tudo certo: uma execução tem o que precisa nos dois bancos.\n")));
    // No column added, no table made.
    EXPECT_EQ(localState(), before);
}

// Each right a run needs, taken away on its own: the line that names what
// the job does there says PROBLEMA, and the run fails.
struct DeniedCase {
    // One right taken away, and the line of the report that has to notice it.
    const char* name;
    // Chooses which of the two lists is changed; the other account keeps its full rights.
    bool cloud;
    // Must equal an entry of that list letter by letter, since it is looked up as a whole string.
    const char* grant; // the line of the grants to change
    // An empty text removes the entry altogether, as for "SELECT ON notas" on the school's side.
    const char* replaced; // what it becomes
    // Written without the two spaces the report puts before it, which the test adds.
    const char* line; // the start of the line that must say PROBLEMA
};

// Keeps failure messages to the case's name; GoogleTest finds it by the namespace of DeniedCase.
void PrintTo(const DeniedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Testar is already a fixture, so only the parameter interface is added to it.
class TestarDenied : public Testar, public testing::WithParamInterface<DeniedCase> {};

TEST_P(TestarDenied, IsToldByWhatTheJobDoes)
{
    const DeniedCase& c = GetParam();
    QStringList local = localGrants;
    QStringList cloud = cloudGrants;
    // A reference to one of the two copies made above, so the edit reaches the account created
    // below while the shared lists stay whole for the other cases.
    QStringList& changed = c.cloud ? cloud : local;
    const qsizetype at = changed.indexOf(QString::fromUtf8(c.grant));
    // Stops a case whose grant no longer matches the list. The index is used right after this, and
    // -1 is not a position.
    ASSERT_GE(at, 0) << c.grant;
    if (*c.replaced)
        changed[at] = QString::fromUtf8(c.replaced);
    else
        changed.removeAt(at);
    EXPECT_EQ(run(dbs.localUserWithGrants(local), dbs.cloudUserWithGrants(cloud)), 1) << out.toStdString();
    // The colons on both sides matter: the closing line also ends with the word PROBLEMA, and it
    // must not be counted as a problem.
    const QStringList problems = out.split(QLatin1Char('\n')).filter(QStringLiteral(": PROBLEMA: "));
    // Exactly one, so a missing right must not make the other checks fail as well. Fatal, because
    // front() needs an entry.
    ASSERT_EQ(problems.size(), 1) << out.toStdString();
    EXPECT_TRUE(problems.front().startsWith(QStringLiteral("  ") + QString::fromUtf8(c.line)))
        << problems.front().toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("1 problema(s): uma execução falharia onde está escrito PROBLEMA.\n")));
}

// localQueueing, localMarking and localColumns start from the same grant on cadcomunicado and take
// away INSERT, UPDATE and ALTER in turn, and each must be told on a line of its own.
// localProgramTables takes the rights on peraluz_versao only, but the line expected names all
// three tables, since they are reported together while they do not exist.
INSTANTIATE_TEST_SUITE_P(
    Rights, TestarDenied,
    testing::Values(DeniedCase{"localImeis", false, "SELECT, UPDATE ON cadcliente", "SELECT ON cadcliente",
                               "cadcliente: gravar os IMEIs"},
                    DeniedCase{"localGrades", false, "SELECT ON notas", "", "notas: ler as notas"},
                    DeniedCase{"localQueueing", false, "SELECT, INSERT, UPDATE, ALTER ON cadcomunicado",
                               "SELECT, UPDATE, ALTER ON cadcomunicado", "cadcomunicado: guardar comunicados"},
                    DeniedCase{"localMarking", false, "SELECT, INSERT, UPDATE, ALTER ON cadcomunicado",
                               "SELECT, INSERT, ALTER ON cadcomunicado", "cadcomunicado: marcar os enviados"},
                    DeniedCase{"localColumns", false, "SELECT, INSERT, UPDATE, ALTER ON cadcomunicado",
                               "SELECT, INSERT, UPDATE ON cadcomunicado",
                               "cadcomunicado: as colunas dtParaEnvio e envioImediato"},
                    // The server takes no grant but CREATE on a table not there yet.
                    DeniedCase{"localProgramTables", false, "CREATE, SELECT, INSERT, UPDATE ON peraluz_versao", "",
                               "tabelas peraluz_versao, peraluz_trava e peraluz_em_voo"},
                    DeniedCase{"cloudDeviceDelete", true, "SELECT, DELETE ON cadaparelho", "SELECT ON cadaparelho",
                               "cadaparelho: excluir aparelhos"},
                    DeniedCase{"cloudUpload", true, "SELECT, INSERT ON cadcomunicado", "SELECT ON cadcomunicado",
                               "cadcomunicado: enviar comunicados"},
                    DeniedCase{"cloudGradesDelete", true, "SELECT, INSERT, DELETE ON notas", "SELECT, INSERT ON notas",
                               "notas: apagar as notas da escola"}),
    support::CaseName());

TEST_F(Testar, ProgramTablesThatExistAreTriedForEachWrite)
{
    // The tables must exist before the accounts are made: then rights such as DELETE can be
    // granted on them, and the report tries each write instead of only announcing that the first
    // run creates them.
    dbs.local(
        QStringLiteral("create table peraluz_versao (versao int not null);"
                       "create table peraluz_trava (trava varchar(64) not null primary key, sessao bigint unsigned"
                       " not null, maquina varchar(255) not null, usuario varchar(255) not null, tarefa"
                       " varchar(255) not null, inicio datetime not null);"
                       "create table peraluz_em_voo (registro varchar(32) not null primary key, conteudo longblob"
                       " not null, maquina varchar(255) not null, gravado_em datetime not null)"));
    QStringList local = localGrants;
    // Only DELETE is taken away, so the other writes on peraluz_em_voo must still pass and the
    // count of problems below is one.
    local.replace(local.indexOf(QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_em_voo")),
                  QStringLiteral("CREATE, SELECT, INSERT, UPDATE ON peraluz_em_voo"));
    EXPECT_EQ(run(dbs.localUserWithGrants(local), dbs.cloudUserWithGrants(cloudGrants)), 1);
    const QStringList problems = out.split(QLatin1Char('\n')).filter(QStringLiteral(": PROBLEMA: "));
    EXPECT_EQ(problems.size(), 1) << out.toStdString();
    // The text after PROBLEMA is the server's own message, in English, so only its beginning is
    // compared.
    EXPECT_TRUE(out.contains(QStringLiteral("  peraluz_em_voo: apagar: PROBLEMA: DELETE command denied")))
        << out.toStdString();
    // The same operation on the neighbouring table, where the right was kept, shows that the
    // answer is given table by table.
    EXPECT_TRUE(out.contains(QStringLiteral("  peraluz_trava: apagar: ok"))) << out.toStdString();
    // The device list's memory, not made yet: the first run makes it.
    EXPECT_TRUE(out.contains(QStringLiteral("  tabelas peraluz_aparelhos_nuvem e peraluz_aparelhos_vistos (a última"
                                            " leitura da lista de aparelhos): ainda não existem, e a primeira execução"
                                            " as cria")))
        << out.toStdString();
}

// The runs' record is a help a run goes on without: rights missing there are
// told, and --testar still ends well.
TEST_F(Testar, RightsMissingOnlyForTheRecordAreToldNotCounted)
{
    // Nothing is left on the table, not even CREATE, so a run could not make it either.
    QStringList local = localGrants;
    local.removeAll(QStringLiteral("CREATE, SELECT, INSERT, UPDATE, DELETE ON peraluz_execucoes"));
    // The code stays 0 because the line says "atenção" where a right the run depends on would say
    // PROBLEMA.
    EXPECT_EQ(run(dbs.localUserWithGrants(local), dbs.cloudUserWithGrants(cloudGrants)), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  tabela peraluz_execucoes (o histórico das execuções): atenção: ")))
        << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("Tudo certo: uma execução tem o que precisa nos dois bancos.\n")));

    // The table there, and only reading it allowed.
    dbs.local(QStringLiteral("create table peraluz_execucoes (id int, fim datetime)"));
    // Works only because the table was created just above: on a table that is not there the server
    // takes no grant but CREATE. The new account is made from this list in the next call.
    local << QStringLiteral("SELECT ON peraluz_execucoes");
    EXPECT_EQ(run(dbs.localUserWithGrants(local), dbs.cloudUserWithGrants(cloudGrants)), 0) << out.toStdString();
    // With the table there, reading and writing are told on separate lines, and only the denied
    // one carries the warning.
    EXPECT_TRUE(out.contains(QStringLiteral("  peraluz_execucoes: ler: ok\n  peraluz_execucoes: gravar: atenção: INSERT"
                                            " command denied")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("PROBLEMA"))) << out.toStdString();
}

// The settings themselves: what a run would also stumble on.
TEST_F(Testar, SettingsThatCannotWorkAreTold)
{
    // The steps build on each other: each puts back the settings spoiled before it, so that one
    // thing is wrong at a time, and the last two use the settings file as the earlier ones left
    // it.
    db::ConnectionSettings local = dbs.localSettings();
    db::ConnectionSettings cloud = dbs.cloudSettings();

    local.password = QStringLiteral("errada");
    // A school's database that cannot be reached ends with 4 and a message on the error output.
    // The cloud's failures below end with 1 and a PROBLEMA line in the report.
    EXPECT_EQ(run(local, cloud), 4);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados.\n  Servidor ")))
        << err.toStdString();
    // The password that was tried must not appear in the message; the same is checked for the
    // cloud's below.
    EXPECT_FALSE(err.contains(QStringLiteral("errada")));

    // Puts the right password back, so that only the cloud's port is wrong in the next run.
    local = dbs.localSettings();
    cloud.port = 1;
    EXPECT_EQ(run(local, cloud), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("  conexão: PROBLEMA: Can't connect"))) << out.toStdString();
    EXPECT_FALSE(out.contains(cloud.password));

    // A cloud that offers no TLS where TLS is asked for: how to go on.
    cloud = dbs.cloudSettings();
    // The failure must name the setting that lets the school go on, tlsFingerprint, and not only
    // the connection error.
    cloud.tls = true;
    EXPECT_EQ(run(local, cloud), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("  conexão: PROBLEMA: "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("tlsFingerprint=AB:CD:..."))) << out.toStdString();

    // Fresh settings also undo tls, so the empty server name is the only thing wrong.
    cloud = dbs.cloudSettings();
    cloud.server.clear();
    EXPECT_EQ(run(local, cloud), 1);
    // The message names the setting by section and key, as the person has to look for it in the
    // file.
    EXPECT_TRUE(out.contains(QStringLiteral("falta \"cloud/server\""))) << out.toStdString();

    // From the desktop's menu, in a terminal that closes when it ends: it
    // waits for Enter (here its input is closed) and keeps its exit code.
    {
        // The null device gives end of input at once, so the wait for Enter ends instead of
        // lasting until the 60 seconds are over.
        peraluz.beforeStart = [](QProcess& process) { process.setStandardInputFile(QProcess::nullDevice()); };
        // Called directly and not through run(), so the settings of the last step stay in place.
        // The cloud's server is still empty, which is where the exit code 1 comes from.
        const HeadlessProcess::Result paused = peraluz.run({QStringLiteral("--testar"), QStringLiteral("--pausa")},
                                                           60'000ms);
        // Cleared so that the next start of the program is not given the null device too.
        peraluz.beforeStart = nullptr;
        EXPECT_EQ(paused.exitCode, 1);
        EXPECT_TRUE(paused.out.endsWith(QStringLiteral("\nTecle Enter para fechar."))) << paused.out.toStdString();
    }

    // Appends to the file the earlier steps wrote. Going through run() after this would write the
    // settings again, so the program is started directly below.
    QFile ini(peraluz.configPath());
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // A misspelt "true" must stop the program with the text quoted back, not be quietly read as
    // TLS turned off.
    ini.write("[local]\ntls=ture\n");
    ini.close();
    const HeadlessProcess::Result result = peraluz.run({QStringLiteral("--testar")}, 60'000ms);
    // Settings that cannot be read have a code of their own, apart from 4 for the school's
    // database and 1 for problems in the report.
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(result.err.contains(QStringLiteral("tls=ture"))) << result.err.toStdString();
}

} // namespace
