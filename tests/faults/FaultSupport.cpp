/*
 * Stages line faults between the window and its servers, and reads back what each database holds
 * afterwards. A test loads its rows first, opens the window, arms a relay with stop(), runs a job,
 * then calls restart() and runs it again. The fixture's constructor points the cloud settings at a
 * relay, so changes to them belong before open(). Results are read through `dbs` rather than the
 * window, so they can be checked while a relay turns the window away.
 */
#include "FaultSupport.h"

#include "app/QueryTableModel.h"
#include "jobs/Trava.h"

#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>
#include <thread>

namespace faults {

using support::TcpProxy;
using support::TestDatabases;
using support::WindowFixture;

// Digits only, as the cloud rows carry it; loadSchool stores the same number locally with
// punctuation, as 01.234.567/0001-95.
const QString schoolCnpj = QStringLiteral("01234567000195");

std::string serverHost()
{
    return support::testServer().server.toStdString();
}

unsigned short serverPort()
{
    return static_cast<unsigned short>(support::testServer().port);
}

void stop(TcpProxy& line, std::size_t bytes)
{
    // Newcomers are refused before the cut is armed; the other way round, a session reset at once
    // could be replaced by a new one in between.
    line.refuseNew(true);
    line.cutAfter(bytes);
}

void restart(TcpProxy& line)
{
    // The byte limit goes first, so that no session let in by the next line meets the old cut.
    line.cutAfter(std::nullopt);
    line.refuseNew(false);
}

void quickToGiveUp(db::ConnectionSettings& settings, unsigned seconds)
{
    settings.connectTimeout = seconds;
    settings.readTimeout = seconds;
    settings.writeTimeout = seconds;
}

void patient(db::ConnectionSettings& settings)
{
    quickToGiveUp(settings, 60);
}

// Grades number students × subjects, so 150 and 20 give 3000. The formulas vary the values but
// repeat from run to run: student 1 in subject 1 gets m1 = (7 + 3) mod 101 / 10 = 1.0 and sits in
// class 1 + 1 mod 3 = 2. NULLs are mixed in on purpose-built steps, such as m2 in every fourth
// subject. The arguments fill %1, %2 and %3 in that order: year, students, subjects.
void loadSchool(TestDatabases& dbs, int students, int subjects)
{
    dbs.local(
        QStringLiteral(
            "insert into cadempresa (fantasia, cnpj) values ('COLÉGIO SÃO JOSÉ', '01.234.567/0001-95');"
            "insert into cadparametos (DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4,"
            " DtDigResultadoFinal, DtLimDigPremio) values ('%1-04-12', '%1-06-20', NULL, '%1-11-20', '%1-12-15', NULL);"
            "insert into cadturmas values (1, '1º ANO A', 'manhã', %1), (2, '2º ANO B', 'tarde', %1), (3, '3º ANO C', 'manhã', %1);"
            "insert into caddisciplina select seq, concat('DISCIPLINA ', seq), seq from seq_1_to_%3;"
            "insert into cadcliente (codcli, cliente, telmae, IMEIPai)"
            " select seq, concat('ALUNO D''ÁVILA ', seq), concat('9', lpad(seq, 4, '0'), '-', lpad(seq, 4, '0')),"
            " concat('35', lpad(seq, 6, '0')) from seq_1_to_%2;"
            "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) select seq, %1, 1 + seq mod 3, seq"
            " from seq_1_to_%2;"
            "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, m2, m3, m4, media, recuperacao, premio, situacao)"
            " select a.seq, d.seq, 1 + a.seq mod 3, %1, ((a.seq * 7 + d.seq * 3) mod 101) / 10,"
            " if(d.seq mod 4 = 0, NULL, ((a.seq + d.seq) mod 41) / 4), NULL, 9.5, ((a.seq * 3 + d.seq) mod 101) / 10,"
            " if(a.seq mod 5 = 0, 6, NULL), if(a.seq mod 7 = 0, 'MENÇÃO', NULL),"
            " elt(1 + (a.seq + d.seq) mod 3, 'APROVADO', 'RECUPERAÇÃO', NULL) from seq_1_to_%2 a, seq_1_to_%3 d")
            .arg(QDate::currentDate().year())
            .arg(students)
            .arg(subjects));
    // Two old rows for this school mean schoolGrades() reads 2 until a run deletes them; the other
    // school's row must survive every run.
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'),"
                             " ('%1', 'ANTIGA 1'), ('%1', 'ANTIGA 2')")
                  .arg(schoolCnpj));
}

// Call it once per database, since adding the same columns again is an SQL error. Codes run from 1
// to `count` whether or not loadSchool made such students, and the IMEI follows its pattern: code
// 7 gets 35000007. As each text contains its number, a distinct count of Comunicado exposes rows
// sent twice.
void queueAnnouncements(TestDatabases& dbs, int count)
{
    dbs.local(
        QStringLiteral(
            "alter table cadcomunicado add dtParaEnvio date;"
            "alter table cadcomunicado add envioImediato char(1) default 'N';"
            "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, envioImediato, Enviado)"
            " select concat('Aviso ', seq, ': reunião de pais na sexta-feira às 19h'), curdate(), '14:05:09', 'S', seq,"
            " concat('35', lpad(seq, 6, '0')), '%2', 'S', 'N' from seq_1_to_%1")
            .arg(count)
            .arg(schoolCnpj));
}

// Device 7 has the phone (91) 90007-0007, which is student 7's telmae, 90007-0007, with an area
// code in front. The prefix 36 keeps these IMEIs apart from the fathers', which start with 35.
// Above 9999 lpad cuts the number to four digits and phones repeat.
void registerDevices(TestDatabases& dbs, int count)
{
    dbs.cloud(
        QStringLiteral(
            "insert into cadaparelho (imei, tel, responsavel)"
            " select concat('36', lpad(seq, 6, '0')), concat('(91) 9', lpad(seq, 4, '0'), '-', lpad(seq, 4, '0')),"
            " concat('MAE ', seq) from seq_1_to_%1")
            .arg(count));
}

// `where` is pasted into the statement as it stands, so it must be a complete SQL condition.
QStringList cloudGrades(TestDatabases& dbs, const QString& where)
{
    return dbs.cloudRows(
        QStringLiteral(
            "select fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina, m1, m2, m3, m4, media,"
            " recuperacao, premio, situacao, turma, turno, codperiodo, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3,"
            " DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio, ordemboletim from notas where %1 order by id")
            .arg(where));
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// An empty list or a value that is no number also reads as 0.
int count(const QStringList& oneValue)
{
    return oneValue.value(0).toInt();
}

testing::AssertionResult sameRows(const QStringList& actual, const QStringList& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    // The walk stops at the end of the shorter list, where value() yields an empty string. If two
    // rows match the first two of three expected, the report names row 2, "" against the third.
    qsizetype row = 0;
    while (row < actual.size() && row < expected.size() && actual[row] == expected[row])
        ++row;
    return testing::AssertionFailure() << actual.size() << " rows where " << expected.size()
                                       << " were expected; the first difference, at row " << row << ": \""
                                       << actual.value(row).toStdString() << "\" where \""
                                       << expected.value(row).toStdString() << "\" was expected";
}

// Positions count from 0 and include questions: after publish() the question is at 0 and an error
// at 1.
testing::AssertionResult anError(const QStringList& shown, qsizetype at)
{
    if (shown.size() > at && shown[at].startsWith(QStringLiteral("error|peraluz|")))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "no error box at position " << at << " of:";
    for (const QString& entry : shown)
        failure << "\n  " << entry.toStdString();
    return failure;
}

// Only the cloud goes through its relay here; a test that wants the local line cut sets
// settings.local.port to localLine's port before open().
FaultTest::FaultTest()
{
    settings.cloud.port = cloudLine.port();
    quickToGiveUp(settings.cloud, 5);
    quickToGiveUp(settings.local, 5);
}

FaultTest::~FaultTest()
{
    // The relays belong to this class and would be destroyed before the base's window, so the
    // window goes first, while its lines still exist.
    window.reset();
}

QStringList FaultTest::gradesOfARunWithoutFaults(int students, int subjects, const QString& where)
{
    // A second fixture with its own settings, so no relay or fault of the calling test touches
    // this run.
    WindowFixture reference;
    loadSchool(reference.dbs, students, subjects);
    reference.open();
    reference.dialogs.answer(true);
    reference.janela().enviarNotas();
    EXPECT_EQ(reference.dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
    return cloudGrades(reference.dbs, where);
}

void FaultTest::publish()
{
    // The answer must be ready beforehand, because the question comes up inside enviarNotas().
    dialogs.answer(true);
    janela().enviarNotas();
}

void FaultTest::run(Job job)
{
    switch (job) {
    case Job::Grades:
        publish();
        break;
    case Job::Announcements:
        janela().enviarComunicadosPendentes();
        break;
    case Job::Devices:
        dialogs.answer(true);
        janela().aplicarTelefones();
        break;
    }
}

void FaultTest::search(const QString& text)
{
    janela().campoDaPesquisa().setText(text);
    janela().pesquisarDeNovo();
}

QStringList FaultTest::listed()
{
    QStringList codes;
    for (int row = 0; row < janela().modeloDosAparelhos().rowCount(); ++row)
        codes << janela().modeloDosAparelhos().index(row, 0).data().toString();
    return codes;
}

int FaultTest::select(const QString& name)
{
    janela().filtrarAlunos(name);
    // -1 means the query is not open, as after a failed selection; 0 means it ran and found
    // nobody.
    return janela().alunos().active() ? static_cast<int>(janela().alunos().recordCount()) : -1;
}

int FaultTest::schoolGrades()
{
    return count(dbs.cloudRows(QStringLiteral("select count(*) from notas where cnpj = '%1'").arg(schoolCnpj)));
}

// The lock is named after the local database. It is checked before the clock, so a free lock costs
// no wait. On a timeout the failure is recorded but the test carries on after the call.
void FaultTest::waitForTheSchoolsLock()
{
    const QString free = QStringLiteral("select is_free_lock('%1')").arg(jobs::nomeDaTrava(settings.local.database));
    const Clock::time_point start = Clock::now();
    while (count(dbs.localRows(free)) != 1) {
        if (secondsSince(start) >= 10) {
            ADD_FAILURE() << "the school's lock is still held ten seconds after its session was cut";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int FaultTest::sent()
{
    return count(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado where Enviado = 'S'")));
}

// Reads both databases in one statement, which needs them on the same server. Rows match on text,
// IMEI and code, so one cloud row satisfies two equal local ones: 0 here does not rule out
// duplicates or a missing twin.
int FaultTest::sentButNotInTheCloud()
{
    return count(dbs.localRows(
        QStringLiteral(
            "select count(*) from cadcomunicado l where l.Enviado = 'S' and not exists (select 1 from `%1`.cadcomunicado c"
            " where c.Comunicado = l.Comunicado and c.IMEI = l.IMEI and c.CodCli = l.CodCli)")
            .arg(dbs.cloudName())));
}

int FaultTest::neverInTheCloud()
{
    return count(dbs.localRows(
        QStringLiteral("select count(*) from cadcomunicado l where not exists (select 1 from `%1`.cadcomunicado c"
                       " where c.Comunicado = l.Comunicado and c.IMEI = l.IMEI and c.CodCli = l.CodCli)")
            .arg(dbs.cloudName())));
}

long long FaultTest::secondsSince(Clock::time_point start)
{
    // Whole seconds, rounded down: 9.9 s counts as 9.
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
}

} // namespace faults
