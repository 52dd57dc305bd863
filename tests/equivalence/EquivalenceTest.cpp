// The window's publishing jobs leave exactly the rows that the one-statement-
// per-row way leaves, on the same generated school, refused rows included.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "Reference.h"

#include "db/Error.h"
#include "devices/Aparelhos.h"
#include "devices/Sincronia.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>

#include <memory>
#include <utility>

namespace {

using support::TestDatabases;
using support::WindowFixture;

QString generated(const char* part)
{
    QProcess generator;
    generator.start(QStringLiteral(PERALUZ_GENERATOR),
                    {QStringLiteral("--part"), QLatin1String(part), QStringLiteral("--students"), QStringLiteral("300"),
                     QStringLiteral("--subjects"), QStringLiteral("5"), QStringLiteral("--devices"),
                     QStringLiteral("400"), QStringLiteral("--announcements"), QStringLiteral("1100"),
                     QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--year"),
                     QString::number(QDate::currentDate().year())});
    EXPECT_TRUE(generator.waitForFinished(60'000));
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    return QString::fromUtf8(generator.readAllStandardOutput());
}

const QString& localPart()
{
    static const QString sql = generated("local");
    return sql;
}

const QString& cloudPart()
{
    static const QString sql = generated("cloud");
    return sql;
}

// The same school twice: one copy for the window, one for the reference.
class Equivalence : public testing::Test, public WindowFixture {
protected:
    Equivalence()
    {
        for (TestDatabases* copy : {&dbs, &twin}) {
            copy->local(localPart());
            copy->cloud(cloudPart());
        }
        referenceLocal.settings() = twin.localSettings();
        referenceCloud.settings() = twin.cloudSettings();
    }
    // Refusals by the cloud, the same in both copies.
    void cloudRefuses(const QString& table, const QString& condition)
    {
        for (TestDatabases* copy : {&dbs, &twin}) {
            copy->cloudStatement(
                QStringLiteral("create trigger recusa before insert on %1 for each row"
                               " begin if %2 then signal sqlstate '45000' set message_text = 'recusado'; end if; end")
                    .arg(table, condition));
        }
    }
    // Thousands of rows: on a difference, say where it starts.
    static void expectSameRows(const QStringList& program, const QStringList& reference)
    {
        EXPECT_EQ(program.size(), reference.size());
        for (qsizetype i = 0; i < std::min(program.size(), reference.size()); ++i) {
            if (program[i] != reference[i]) {
                ADD_FAILURE() << "row " << i << "\n program:   " << program[i].toStdString()
                              << "\n reference: " << reference[i].toStdString();
                return;
            }
        }
    }
    void expectSame(const QString& cloudSelect, const QString& localSelect)
    {
        expectSameRows(dbs.cloudRows(cloudSelect), twin.cloudRows(cloudSelect));
        expectSameRows(dbs.localRows(localSelect), twin.localRows(localSelect));
        EXPECT_FALSE(twin.cloudRows(cloudSelect).isEmpty());
    }
    QString year() const { return QString::number(QDate::currentDate().year()); }
    // The window's publication and the reference's, with some rows refused:
    // the same cloud rows and the same refused statements.
    void publishBothWays();

    TestDatabases twin;
    db::Connection referenceLocal;
    db::Connection referenceCloud;
};

TEST_F(Equivalence, ImeiAssignment)
{
    const QString vagas = QStringLiteral(
        "select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli");
    const QStringList before = twin.localRows(vagas);
    open();
    window->AplicarTelefones();
    reference::aplicarTelefones(referenceLocal, referenceCloud, year());
    EXPECT_EQ(dbs.localRows(vagas), twin.localRows(vagas));
    // Something was written, or the comparison proves nothing.
    EXPECT_NE(twin.localRows(vagas), before);
}

// The hourly run without a window, which reads the whole device list once a
// day, hour after hour while devices arrive and one of the school's is
// edited, the row-by-row way reading the whole list each hour: after the
// daily full reading the slots are the same. (In between they may differ
// only where two devices of the same name go to one slot, an order the
// whole list does not fix either.)
TEST_F(Equivalence, ImeiAssignmentReadingTheWholeListOnceADay)
{
    const QString vagas = QStringLiteral(
        "select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli");
    db::Connection local;
    db::Connection nuvem;
    local.settings() = dbs.localSettings();
    nuvem.settings() = dbs.cloudSettings();
    jobs::prepararTabelas(local);
    jobs::SemAndamento andamento;
    const auto hora = [&] {
        const devices::ResultadoDaSincronia resultado =
            devices::Sincronia(local, nuvem, year(), andamento, jobs::semConcorrencia()).executar();
        reference::aplicarTelefones(referenceLocal, referenceCloud, year());
        return resultado.leitura;
    };
    const auto nasDuas = [this](const QString& sql) {
        dbs.cloud(sql);
        twin.cloud(sql);
    };
    EXPECT_EQ(hora(), devices::ModoDeLeitura::Completa);
    EXPECT_EQ(dbs.localRows(vagas), twin.localRows(vagas));
    // New devices on this school's phones, and one of its devices edited.
    nasDuas(
        QStringLiteral(
            "insert into cadaparelho (imei, tel, responsavel)"
            " select concat('77', c.codcli), c.telmae, concat('NOVO ', c.codcli) from `%1`.cadcliente c"
            " where c.telmae is not null order by c.codcli limit 20;"
            "update cadaparelho set imei = '880' where imei <> '' and right(regexp_replace(tel, '[^0-9]', ''), 8) in"
            " (select right(replace(telpai, '-', ''), 8) from `%1`.cadcliente where telpai is not null)"
            " order by codaparelho limit 1")
            .arg(dbs.localName()));
    EXPECT_EQ(hora(), devices::ModoDeLeitura::Parcial);
    EXPECT_EQ(hora(), devices::ModoDeLeitura::Lembrada);
    dbs.local(QStringLiteral("update peraluz_aparelhos_nuvem set completa_em = completa_em - interval 2 day"));
    EXPECT_EQ(hora(), devices::ModoDeLeitura::Completa);
    expectSameRows(dbs.localRows(vagas), twin.localRows(vagas));
}

// The comparison above proves something only where the school holds the
// cases that matching gets wrong most easily. Each row finds one kind in the
// generated data: which device meets which enrolment, by the rule of the
// matching statements (the device's last eight digits, or eight zeros, at
// the end of a guardian's phone without hyphens).
struct KindCase {
    const char* name;
    const char* found; // a query over `encontro`
};

void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.name;
}

class GeneratedSchool : public testing::TestWithParam<KindCase> {
protected:
    static void SetUpTestSuite()
    {
        school = std::make_unique<TestDatabases>();
        school->local(localPart());
        school->cloud(cloudPart());
    }
    static void TearDownTestSuite() { school.reset(); }

    static inline std::unique_ptr<TestDatabases> school;
};

TEST_P(GeneratedSchool, HoldsTheKind)
{
    // Every phone column that the matching tests, one row each, and its value.
    QString columns;
    QString values;
    for (const auto& [guardian, name] :
         {std::pair{devices::Responsavel::Pai, "pai"}, std::pair{devices::Responsavel::Mae, "mae"},
          std::pair{devices::Responsavel::Responsavel, "resp"}}) {
        for (const QString& column : devices::colunasDeTelefone(guardian)) {
            columns += QStringLiteral("%1select '%2' guardiao, '%3' coluna")
                           .arg(columns.isEmpty() ? QString() : QStringLiteral(" union all "), QLatin1String(name),
                                column);
            values += QStringLiteral(" when '%1' then c.%1").arg(column);
        }
    }
    const QString encontro = QStringLiteral(
        "with aparelho as (select codaparelho, imei, responsavel,"
        " if(regexp_replace(ifnull(tel, ''), '[^0-9]', '') = '', '00000000', right(regexp_replace(tel, '[^0-9]', ''), 8)) chave"
        " from `%1`.cadaparelho where responsavel is not null or tel is not null),"
        " telefone as (select m.codmatricula, m.codcli, m.periodoletivo, g.guardiao, g.coluna,"
        " replace(case g.coluna %2 end, '-', '') numero from cadmatricula m join cadcliente c on c.codcli = m.codcli"
        " cross join (%3) g),"
        " encontro as (select a.codaparelho, a.imei, a.responsavel, a.chave, t.codmatricula, t.codcli, t.periodoletivo,"
        " t.guardiao, t.coluna, t.numero, trim(ifnull(a.imei, '')) = '' blank, t.periodoletivo = %4 agora"
        " from aparelho a join telefone t on t.numero like concat('%', a.chave)) ");
    const QString year = QString::number(QDate::currentDate().year());
    const QString query = encontro.arg(school->cloudName(), values, columns, year)
                        + QString::fromUtf8(GetParam().found).replace(QStringLiteral("{ano}"), year);
    const QStringList count = school->localRows(query);
    ASSERT_EQ(count.size(), 1);
    EXPECT_GT(count[0].toInt(), 0) << query.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Matching, GeneratedSchool,
    testing::Values(
        KindCase{"fatherOfOneMotherOfAnother",
                 // A father and a mother, and more than one student between them.
                 "select count(*) from (select codaparelho from encontro where agora and not blank"
                 " group by codaparelho having max(guardiao = 'pai') and max(guardiao = 'mae')"
                 " and count(distinct case when guardiao in ('pai', 'mae') then codcli end) > 1) x"},
        KindCase{
            "shortKeyMatchingTwoPhones",
            "select count(*) from (select codaparelho from encontro where length(chave) < 8 and agora and not blank"
            " group by codaparelho, guardiao having count(distinct numero) > 1 and count(distinct codcli) > 1) x"},
        KindCase{
            "studentCodes2And10",
            "select count(*) from (select codaparelho from encontro where codcli in (2, 10) and agora and not blank"
            " group by codaparelho, guardiao having count(distinct codcli) = 2) x"},
        KindCase{"studentEnrolledTwice",
                 "select count(*) from (select codaparelho from encontro where agora and not blank"
                 " group by codaparelho, guardiao, codcli, coluna having count(*) > 1) x"},
        KindCase{"enrolmentOfAnotherYearBeforeOneOfThisYear",
                 "select count(*) from encontro antes join encontro depois on depois.codaparelho = antes.codaparelho"
                 " and depois.guardiao = antes.guardiao and depois.codcli > antes.codcli"
                 " where not antes.agora and depois.agora and not antes.blank"
                 " and antes.codcli not in (select codcli from cadmatricula where periodoletivo = {ano})"},
        KindCase{"laterBlankImeiAmongCompetingDevices",
                 "select count(*) from encontro a join encontro b on b.codmatricula = a.codmatricula"
                 " and b.coluna = a.coluna and b.codaparelho <> a.codaparelho"
                 " where a.agora and not a.blank and b.blank and b.responsavel > a.responsavel"},
        KindCase{"workPhoneOfTheFather",
                 "select count(*) from encontro where coluna = 'telemppai' and agora and not blank"},
        KindCase{"homePhoneOfTheMother",
                 "select count(*) from encontro where coluna = 'telampmae' and agora and not blank"},
        KindCase{"phoneOfTheResponsible",
                 "select count(*) from encontro where coluna = 'resp_fone' and agora and not blank"}),
    support::CaseName());

TEST_F(Equivalence, AnnouncementUpload)
{
    open();
    window->EnviarMensagens();
    reference::enviarMensagens(referenceLocal, referenceCloud);
    expectSame(QStringLiteral(
                   "select Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, DtLido, HrLido, cnpj, IMEI,"
                   " dtParaEnvio, envioImediato from cadcomunicado order by id"),
               QStringLiteral("select codcomunicado, Enviado from cadcomunicado order by codcomunicado"));
}

TEST_F(Equivalence, AnnouncementUploadStoppedByARefusedRow)
{
    // A row half-way through the queue, in the order the local server gives.
    const QString refused =
        twin
            .localRows(QStringLiteral(
                "select IMEI from cadcomunicado where enviado='N' and (envioImediato='S' or DtParaEnvio=current_date) limit 49, 1"))
            .value(0);
    ASSERT_FALSE(refused.isEmpty());
    cloudRefuses(QStringLiteral("cadcomunicado"), QStringLiteral("new.IMEI = '%1'").arg(refused));
    open();
    window->guarded([this] { window->EnviarMensagens(); });
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|peraluz|recusado.")});
    EXPECT_THROW(reference::enviarMensagens(referenceLocal, referenceCloud), db::Error);
    expectSame(QStringLiteral("select CodCli, IMEI from cadcomunicado order by id"),
               QStringLiteral("select codcomunicado, Enviado from cadcomunicado order by codcomunicado"));
}

// The refused grade statements, each whole, in any order: the extraction
// orders by class and student only, so the subjects of a student may come in
// another order on another run.
QStringList refusedStatements(const QString& list)
{
    QStringList each = list.split(QStringLiteral("\n\n \n \n"), Qt::SkipEmptyParts);
    each.sort();
    return each;
}

const QString gradeColumns = QStringLiteral(
    "select fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina,"
    " m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno, codperiodo,"
    " DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal,"
    " DtLimDigPremio, ordemboletim from notas order by 1, 2, 6, 8");

void Equivalence::publishBothWays()
{
    open();
    window->EnviarNotas();
    const QString errors = reference::enviarNotas(referenceLocal, referenceCloud, year());
    expectSame(gradeColumns, QStringLiteral("select count(*) from notas"));
    ASSERT_FALSE(errors.isEmpty());
    expectSameRows(refusedStatements(janela().erros() + QLatin1Char('\n')), refusedStatements(errors));
}

TEST_F(Equivalence, GradePublicationOnACloudWithoutTransactions)
{
    // A MyISAM table keeps the rows before a refusal half-way through a
    // statement, and stores a value too long for its column cut down, with
    // only a warning, when it is not in the statement's first row.
    for (TestDatabases* copy : {&dbs, &twin}) {
        copy->cloud(QStringLiteral("alter table notas engine = MyISAM, modify disciplina varchar(30)"));
        copy->local(
            QStringLiteral("update caddisciplina set disciplina = concat(disciplina, ' E SUAS TECNOLOGIAS AVANÇADAS')"
                           " where coddisciplina = 3"));
    }
    publishBothWays();
}

TEST_F(Equivalence, AnnouncementUploadOnACloudWithoutTransactions)
{
    const QString pending = QStringLiteral(
        "from cadcomunicado where enviado='N' and (envioImediato='S' or DtParaEnvio=current_date)");
    const QString tooLong = twin.localRows(QStringLiteral("select codcomunicado %1 limit 49, 1").arg(pending)).value(0);
    ASSERT_FALSE(tooLong.isEmpty());
    for (TestDatabases* copy : {&dbs, &twin}) {
        copy->cloud(QStringLiteral("alter table cadcomunicado engine = MyISAM, modify IMEI varchar(20)"));
        copy->local(
            QStringLiteral("update cadcomunicado set IMEI = '3500000000000000000000001' where codcomunicado = %1")
                .arg(tooLong));
    }
    open();
    window->guarded([this] { window->EnviarMensagens(); });
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|"))) << dialogs.shown[0].toStdString();
    EXPECT_THROW(reference::enviarMensagens(referenceLocal, referenceCloud), db::Error);
    expectSame(QStringLiteral(
                   "select Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, DtLido, HrLido, cnpj, IMEI,"
                   " dtParaEnvio, envioImediato from cadcomunicado order by id"),
               QStringLiteral("select codcomunicado, Enviado from cadcomunicado order by codcomunicado"));
}

TEST_F(Equivalence, GradePublicationWithRefusedRows)
{
    cloudRefuses(QStringLiteral("notas"), QStringLiteral("new.codcli % 7 = 3"));
    publishBothWays();
}

// Compression changes how the bytes travel, never what they say: over a
// compressed cloud session every job leaves the same rows as the old way.
TEST_F(Equivalence, EveryJobOverACompressedCloudConnection)
{
    settings.cloud.compress = true;
    open();
    EXPECT_EQ(window->conexaoRemota()
                  .query(QStringLiteral("show session status like 'Compression'"))
                  .value(0, 1)
                  ->toByteArray(),
              QByteArray("ON"));
    EXPECT_EQ(window->conexaoLocal()
                  .query(QStringLiteral("show session status like 'Compression'"))
                  .value(0, 1)
                  ->toByteArray(),
              QByteArray("OFF"));
    window->AplicarTelefones();
    window->EnviarMensagens();
    window->EnviarNotas();
    reference::aplicarTelefones(referenceLocal, referenceCloud, year());
    reference::enviarMensagens(referenceLocal, referenceCloud);
    const QString errors = reference::enviarNotas(referenceLocal, referenceCloud, year());
    EXPECT_EQ(errors, QString());
    EXPECT_EQ(janela().erros(), QString());
    const QString vagas = QStringLiteral(
        "select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli");
    expectSameRows(dbs.localRows(vagas), twin.localRows(vagas));
    expectSame(QStringLiteral(
                   "select Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, DtLido, HrLido, cnpj, IMEI,"
                   " dtParaEnvio, envioImediato from cadcomunicado order by id"),
               QStringLiteral("select codcomunicado, Enviado from cadcomunicado order by codcomunicado"));
    expectSame(gradeColumns, QStringLiteral("select count(*) from notas"));
}

} // namespace
