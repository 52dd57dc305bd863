// peraluz --saude: the line and the code a monitoring tool reads, for each
// state the school's record of runs can be in.

#include "CicloFixture.h"
#include "TestPrinting.h"

#include "jobs/TabelasDoPrograma.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using cyclefixture::HeadlessRun;

// One run of the record, oldest first.
struct Registrada {
    const char* resultado; // as the table keeps it; "andamento" without an end: it died
    int minutos; // how long ago it started, on the server's clock
    // The step the run was in. It matters for runs that did not end well, where the line turns it
    // into words: "imeis" becomes "na gravação dos IMEIs".
    const char* etapa = "notas";
    // Left empty, it is stored as NULL by the nullif in the insert, not as an empty text.
    const char* motivo = "";
};

// Filled by position like a table row. The defaults let most cases stop after linha or diz.
struct SaudeCase {
    const char* name;
    // Give the rows with minutos going down, since they are inserted in this order and the last
    // one must also be the latest to start.
    std::vector<Registrada> execucoes;
    // The cases pair the codes with the words of the line: 0 with OK, 1 with WARNING, 2 with
    // CRITICAL and 3 with UNKNOWN, the convention of Nagios plugins.
    int codigo;
    const char* linha; // how the line starts
    // Pieces looked for anywhere in the line. They leave out the dates and times, which differ in
    // each test run.
    std::vector<const char*> diz = {};
    // Spoils the record or the settings after the rows are written.
    std::function<void(support::TestDatabases&)> estragar = {};
    // Leaves the table uncreated, as in a school where no run has happened. The answer must be the
    // same as for an empty table.
    bool semTabela = false;
    bool semBanco = false;
};

// Makes GoogleTest show the case's name on a failure; it is found through the namespace of
// SaudeCase.
void PrintTo(const SaudeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Saude : public HeadlessRun, public testing::WithParamInterface<SaudeCase> {};

TEST_P(Saude, OneLineAndTheMonitoringToolsCode)
{
    const SaudeCase& c = GetParam();
    // The program's own create statement is used, so the rows below meet the same columns a run
    // would write to.
    if (!c.semTabela)
        dbs.local(jobs::tabelaDoPrograma(jobs::tabelaDasExecucoes).criacao);
    for (const Registrada& r : c.execucoes) {
        // Both sides are wrapped because comparing two const char pointers would compare
        // addresses, not text.
        const bool morreu = QLatin1String(r.resultado) == QLatin1String("andamento");
        // Both times count back from the server's now(): with minutos 30 the run started 30
        // minutes ago and ended 29 minutes ago. The end is built with its own arg before it goes
        // in, and the last three texts are replaced in a single call, so a percent sign in a
        // reason is not taken for a place marker.
        dbs.local(QStringLiteral("insert into peraluz_execucoes (inicio, fim, maquina, usuario, origem, sessao, etapa,"
                                 " resultado, motivo) values (now() - interval %1 minute, %2, 'SECRETARIA', 'peraluz',"
                                 " 'execução automática (--ciclo)', 0, '%3', '%4', nullif('%5', ''))")
                      .arg(r.minutos)
                      .arg(morreu ? QStringLiteral("null")
                                  : QStringLiteral("now() - interval %1 minute + interval 1 minute").arg(r.minutos))
                      .arg(QLatin1String(r.etapa), QLatin1String(r.resultado), QString::fromUtf8(r.motivo)));
    }
    // Has to follow the inserts: with the column motivo already dropped, they would fail.
    if (c.estragar)
        c.estragar(dbs);
    // Only the program's settings change. The test's own access to the database, used above, does
    // not go through them.
    if (c.semBanco)
        configure([](db::ConnectionSettings& local, db::ConnectionSettings&) { local.port = 1; });

    EXPECT_EQ(run({QStringLiteral("--saude")}), c.codigo) << out.toStdString() << err.toStdString();
    // One line, with no date before it: what the tools show is the line.
    ASSERT_EQ(out.count(QLatin1Char('\n')), 1) << out.toStdString();
    // The literals hold accented letters in UTF-8, hence fromUtf8 and not a Latin-1 conversion.
    EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.linha))) << out.toStdString();
    for (const char* parte : c.diz)
        EXPECT_TRUE(out.contains(QString::fromUtf8(parte))) << parte << "\n" << out.toStdString();
}

// The cases sit on both sides of two limits, three failures in a row and three hours (180 minutes)
// without a good run. threeFailures has its good run 170 minutes ago, so its code 2 comes from the
// count alone. oneFailureAfterThreeHoursWithoutRuns has a single failure, but its good run is 300
// minutes old, so the code is 2 and not 1. A first run that failed, with no good one before it,
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    EachState, Saude,
    testing::Values(
        SaudeCase{"noRunYet", {}, 2, "PERALUZ CRITICAL - nenhuma execução registrada", {}, {}, true},
        SaudeCase{"anEmptyRecord", {}, 2, "PERALUZ CRITICAL - nenhuma execução registrada"},
        SaudeCase{"oneRecentRunThatEndedWell",
                  {{"concluida", 30}},
                  0,
                  "PERALUZ OK - última execução: ",
                  {", concluída (SECRETARIA, execução automática (--ciclo))"}},
        SaudeCase{"refusedGradesStillEndWell", {{"recusadas", 30}}, 0, "PERALUZ OK - última execução: "},
        SaudeCase{"oneFailure",
                  {{"concluida", 90}, {"falhou", 30, "imeis", "Unknown server host nuvem (110)"}},
                  1,
                  "PERALUZ WARNING - 1 execução(ões) seguida(s) com falha: ",
                  {"falhou na gravação dos IMEIs (SECRETARIA, execução automática (--ciclo)): Unknown server host "
                   "nuvem (110); a última que terminou bem: "}},
        SaudeCase{"aFirstRunThatFailed",
                  {{"falhou", 30, "comunicados", "Lost connection"}},
                  1,
                  "PERALUZ WARNING - 1 execução(ões) seguida(s) com falha: ",
                  {"falhou no envio dos comunicados", ": Lost connection"}},
        SaudeCase{"twoFailures",
                  {{"concluida", 150}, {"interrompida", 90}, {"falhou", 30, "notas", "recusado"}},
                  1,
                  "PERALUZ WARNING - 2 execução(ões) seguida(s) com falha: ",
                  {"falhou na publicação das notas", ": recusado"}},
        SaudeCase{"aRunThatDied",
                  {{"concluida", 90}, {"andamento", 30, "imeis"}},
                  1,
                  "PERALUZ WARNING - 1 execução(ões) seguida(s) com falha: ",
                  {"não terminou na gravação dos IMEIs"}},
        SaudeCase{"threeFailures",
                  {{"concluida", 170}, {"falhou", 120}, {"falhou", 60}, {"falhou", 10, "notas", "Access denied"}},
                  2,
                  "PERALUZ CRITICAL - as últimas 3 execuções falharam; a última falha: ",
                  {"falhou na publicação das notas", ": Access denied"}},
        SaudeCase{"aRunThatEndedWellAfterFailures",
                  {{"falhou", 120}, {"falhou", 60}, {"falhou", 40}, {"concluida", 10}},
                  0,
                  "PERALUZ OK - última execução: "},
        SaudeCase{"theLastRunThatEndedWellIsOlderThanThreeHours",
                  {{"concluida", 200}},
                  2,
                  "PERALUZ CRITICAL - nenhuma execução terminou bem nas últimas 3 horas (a última: "},
        SaudeCase{"oneFailureAfterThreeHoursWithoutRuns",
                  {{"concluida", 300}, {"falhou", 20, "imeis", "Unknown server host"}},
                  2,
                  "PERALUZ CRITICAL - nenhuma execução terminou bem nas últimas 3 horas",
                  {"; a última falha: ", ": Unknown server host"}},
        SaudeCase{"aRecordThatCannotBeRead",
                  {{"concluida", 30}},
                  3,
                  "PERALUZ UNKNOWN - o histórico de execuções (tabela peraluz_execucoes do banco ",
                  {"Unknown column"},
                  [](support::TestDatabases& dbs) {
                      // The table stays and only reading it fails, which must be told apart from a
                      // school without a record: 3, not 2.
                      dbs.local(QStringLiteral("alter table peraluz_execucoes drop column motivo"));
                  }},
        SaudeCase{"aSchoolDatabaseThatCannotBeReached",
                  {},
                  3,
                  "PERALUZ UNKNOWN - não foi possível conectar ao banco local",
                  {},
                  {},
                  false,
                  true}),
    [](const testing::TestParamInfo<SaudeCase>& row) { return row.param.name; });

} // namespace
