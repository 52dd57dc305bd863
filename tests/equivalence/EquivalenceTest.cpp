// The window's publishing jobs leave exactly the rows that the one-statement-
// per-row way leaves, on the same generated school, refused rows included.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "Reference.h"

#include "db/Error.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>

namespace {

using support::TestDatabases;
using support::WindowFixture;

QString generated(const char* part)
{
    QProcess generator;
    generator.start(QStringLiteral(PERALUZ_GENERATOR),
                    {QStringLiteral("--part"), QLatin1String(part), QStringLiteral("--students"), QStringLiteral("300"),
                     QStringLiteral("--subjects"), QStringLiteral("5"), QStringLiteral("--devices"), QStringLiteral("400"),
                     QStringLiteral("--announcements"), QStringLiteral("1100"), QStringLiteral("--seed"), QStringLiteral("7"),
                     QStringLiteral("--year"), QString::number(QDate::currentDate().year())});
    EXPECT_TRUE(generator.waitForFinished(60'000));
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    return QString::fromUtf8(generator.readAllStandardOutput());
}

// The same school twice: one copy for the window, one for the reference.
class Equivalence : public testing::Test, public WindowFixture {
protected:
    Equivalence()
    {
        static const QString local = generated("local");
        static const QString cloud = generated("cloud");
        for (TestDatabases* copy : {&dbs, &twin}) {
            copy->local(local);
            copy->cloud(cloud);
        }
        referenceLocal.settings() = twin.localSettings();
        referenceCloud.settings() = twin.cloudSettings();
    }
    // Refusals by the cloud, the same in both copies.
    void cloudRefuses(const QString& table, const QString& condition)
    {
        for (TestDatabases* copy : {&dbs, &twin}) {
            copy->cloudStatement(QStringLiteral("create trigger recusa before insert on %1 for each row"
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

    TestDatabases twin;
    db::Connection referenceLocal;
    db::Connection referenceCloud;
};

TEST_F(Equivalence, ImeiAssignment)
{
    const QString vagas = QStringLiteral("select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli");
    const QStringList before = twin.localRows(vagas);
    open();
    window->AplicarTelefones();
    reference::aplicarTelefones(referenceLocal, referenceCloud, year());
    EXPECT_EQ(dbs.localRows(vagas), twin.localRows(vagas));
    // Something was written, or the comparison proves nothing.
    EXPECT_NE(twin.localRows(vagas), before);
}

TEST_F(Equivalence, AnnouncementUpload)
{
    open();
    window->EnviarMensagens();
    reference::enviarMensagens(referenceLocal, referenceCloud);
    expectSame(QStringLiteral("select Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, DtLido, HrLido, cnpj, IMEI,"
                              " dtParaEnvio, envioImediato from cadcomunicado order by id"),
               QStringLiteral("select codcomunicado, Enviado from cadcomunicado order by codcomunicado"));
}

TEST_F(Equivalence, AnnouncementUploadStoppedByARefusedRow)
{
    // A row half-way through the queue, in the order the local server gives.
    const QString refused = twin.localRows(QStringLiteral(
        "select IMEI from cadcomunicado where enviado='N' and (envioImediato='S' or DtParaEnvio=current_date) limit 49, 1")).value(0);
    ASSERT_FALSE(refused.isEmpty());
    cloudRefuses(QStringLiteral("cadcomunicado"), QStringLiteral("new.IMEI = '%1'").arg(refused));
    open();
    window->guarded([this] { window->EnviarMensagens(); });
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|peraluz|recusado.")});
    EXPECT_THROW(reference::enviarMensagens(referenceLocal, referenceCloud), db::Error);
    expectSame(QStringLiteral("select CodCli, IMEI from cadcomunicado order by id"),
               QStringLiteral("select codcomunicado, Enviado from cadcomunicado order by codcomunicado"));
}

TEST_F(Equivalence, GradePublicationWithRefusedRows)
{
    cloudRefuses(QStringLiteral("notas"), QStringLiteral("new.codcli % 7 = 3"));
    open();
    window->EnviarNotas();
    const QString errors = reference::enviarNotas(referenceLocal, referenceCloud, year());
    expectSame(QStringLiteral("select fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina,"
                              " m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno, codperiodo,"
                              " DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal,"
                              " DtLimDigPremio, ordemboletim from notas order by 1, 2, 6, 8"),
               QStringLiteral("select count(*) from notas"));
    // The extraction orders by class and student only, so the subjects of a
    // student may come in another order on another run: compare the refused
    // statements, each whole, in any order.
    const auto statements = [](const QString& list) {
        QStringList each = list.split(QStringLiteral("\n\n \n \n"), Qt::SkipEmptyParts);
        each.sort();
        return each;
    };
    ASSERT_FALSE(errors.isEmpty());
    expectSameRows(statements(window->Memo2->toPlainText() + QLatin1Char('\n')), statements(errors));
}

} // namespace
