// A reminder to those who have not read an announcement: exactly the slots
// that have not read it, none twice, linked to the announcement it reminds
// of, and uploaded as any other row.

#include "AndamentoGravado.h"
#include "LembretesDaEscola.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/Envio.h"
#include "announcements/Lembrete.h"
#include "announcements/Quadro.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <ostream>

namespace {

using announcements::LinhaDoQuadro;
using announcements::ModoDeEnvio;

// Fixture over a seeded school database. Each test gets its own, changes the school's rows with
// SQL, queues a reminder through lembrar(), then checks both the queued rows and the board the
// program builds from them.
class Lembrete : public testing::Test {
protected:
    Lembrete()
    {
        support::lembretesDaEscola(dbs);
        local.settings() = dbs.localSettings();
        local.connect();
        // The tables of the program must be there before the tests run, since they count the rows
        // of peraluz_lembretes.
        jobs::prepararTabelas(local);
    }

    announcements::FiltroDeTurma todas() const { return {QDate::currentDate().toString(QStringLiteral("yyyy"))}; }

    // Reads the board anew on each call, so a reminder starts from the announcement as the test
    // has just left it. When the text is not found the test is marked as failed but goes on with
    // an empty line, because a fatal assertion cannot be used in a function that returns a value.
    LinhaDoQuadro reuniao()
    {
        for (const LinhaDoQuadro& linha : announcements::quadroDeLeituras(local)) {
            if (linha.texto == support::reuniao)
                return linha;
        }
        ADD_FAILURE() << "no such announcement";
        return {};
    }

    // Returns how many rows were queued. A turma of 0 sets no limit by class; any other value
    // keeps the reminder to that class.
    std::size_t lembrar(const QString& texto, qint64 turma = 0)
    {
        announcements::FiltroDeTurma filtro = todas();
        filtro.codturma = turma;
        return announcements::lembrar(local, andamento, reuniao(), filtro, texto, QStringLiteral("1"),
                                      ModoDeEnvio::Imediato, QDate());
    }

    // The reminder's rows: "student|device|pending".
    QStringList lembretes(const QString& texto)
    {
        return dbs.localRows(QStringLiteral("select CodCli, IMEI, Enviado from cadcomunicado where Comunicado = '%1'"
                                            " and dtComunicado = current_date order by CodCli, IMEI")
                                 .arg(texto));
    }

    // Declared before the connection, so it is destroyed after it.
    support::TestDatabases dbs;
    db::Connection local{QStringLiteral("ConexaoLocal")};
    support::AndamentoGravado andamento;
};

// Differs from the announcement's own text, so these reminders are rows that need a link to be
// shown under it.
const QString texto = QStringLiteral("Lembrete: ") + support::reuniao;

// What changed in the school before the reminder, and the rows it queues.
struct Caso {
    const char* name;
    // SQL run in the school's database before the reminder; empty runs nothing.
    const char* antes;
    qint64 turma;
    // In the order of lembretes(), by student and then device; its size is also the count
    // lembrar() must return.
    QStringList esperadas;
};

void PrintTo(const Caso& c, std::ostream* out)
{
    *out << c.name;
}

class QuemRecebe : public Lembrete, public testing::WithParamInterface<Caso> {};

// Checks the returned count and the stored rows apart, so a right count over the wrong students or
// devices still fails.
TEST_P(QuemRecebe, ExactlyTheSlotsThatHaveNotReadItEachOnce)
{
    const Caso& c = GetParam();
    if (*c.antes)
        dbs.local(QString::fromUtf8(c.antes));
    EXPECT_EQ(lembrar(texto, c.turma), static_cast<std::size_t>(c.esperadas.size()));
    EXPECT_EQ(lembretes(texto), c.esperadas);
}

// Unchanged, the school has two unread slots: student 11 in class 901 and student 15 in class 902,
// both on device 351112. Each change moves that result: with 15's slot now 359999, the row goes
// there and not to the device first used; with 12's slot filled, a third row appears; with 11's
// row back to 'N', only 15 is left.
INSTANTIATE_TEST_SUITE_P(
    Casos, QuemRecebe,
    testing::Values(
        // A mother of two students gets one row per student, as the queue
        // gives them; who read, and the row still to be sent, none.
        Caso{"theUnreadSlots", "", 0, {"11|351112|N", "15|351112|N"}}, Caso{"ofOneClass", "", 901, {"11|351112|N"}},
        Caso{"ofTheOtherClass", "", 902, {"15|351112|N"}},
        // To the slot's device as it is now.
        Caso{"aSlotChangedSince",
             "update cadcliente set IMEIMae = '359999' where codcli = 15",
             0,
             {"11|351112|N", "15|359999|N"}},
        Caso{"aSlotFilledSince",
             "update cadcliente set IMEIPai = '358888' where codcli = 12",
             0,
             {"11|351112|N", "12|358888|N", "15|351112|N"}},
        Caso{"aDeviceInTwoSlotsOnce",
             "update cadcliente set IMEIResponsavel = '351112' where codcli = 11",
             0,
             {"11|351112|N", "15|351112|N"}},
        Caso{"aReadThatCameBack",
             "update cadcomunicado set DtLido = current_date, HrLido = '10:00:00' where CodCli = 15",
             0,
             {"11|351112|N"}},
        Caso{"aRowStillToBeSentGoesAnyway",
             "update cadcomunicado set Enviado = 'N' where CodCli = 11 and IMEI = '351112'",
             0,
             {"15|351112|N"}},
        Caso{"aSlotTooShortIsNoSlot", "update cadcliente set IMEIMae = '12345' where codcli = 15", 0, {"11|351112|N"}},
        Caso{"aStudentGoneFromTheRegister", "delete from cadcliente where codcli = 15", 0, {"11|351112|N"}}));

TEST_F(Lembrete, ASecondReminderQueuesNoneOfTheFirstsAgain)
{
    EXPECT_EQ(lembrar(texto), 2u);
    EXPECT_EQ(lembrar(texto), 0u);
    // Another text queues nothing either: the slots are held by the first reminder's pending rows,
    // whatever the new one says.
    EXPECT_EQ(lembrar(QStringLiteral("Outro lembrete")), 0u);
    EXPECT_EQ(lembretes(texto), (QStringList{"11|351112|N", "15|351112|N"}));
}

TEST_F(Lembrete, IsShownUnderItsAnnouncementEvenWithItsTextEditedAndItsReadsCount)
{
    const QString editado = QStringLiteral("Não esqueçam: sexta!");
    ASSERT_EQ(lembrar(editado), 2u);
    // One of them reached and read.
    dbs.local(QStringLiteral("update cadcomunicado set Enviado = 'S', DtLido = current_date, HrLido = '20:00:00'"
                             " where Comunicado = '%1' and CodCli = 11")
                  .arg(editado));
    const std::vector<LinhaDoQuadro> linhas = announcements::quadroDeLeituras(local);
    // Two lines, not three: the reminder has none of its own. Fatal, because linhas[0] is read
    // next.
    ASSERT_EQ(linhas.size(), 2u);
    const LinhaDoQuadro& linha = linhas[0];
    EXPECT_EQ(linha.texto, support::reuniao);
    // The announcement's hour, not that of the reminder.
    EXPECT_EQ(linha.hora, QTime(8, 0, 0));
    EXPECT_EQ(linha.alunos, 4);
    // The five student and device pairs listed below hold four different devices, as 351112 serves
    // both ANA and DANI.
    EXPECT_EQ(linha.aparelhos, 4); // ANA's mother once, by the announcement and the reminder
    EXPECT_EQ(linha.lidos, 3);
    EXPECT_EQ(linha.pendentes, 2); // CAIO's, and DANI's reminder
    EXPECT_EQ(linha.lembretes, 2);
    QStringList leituras;
    for (const announcements::LeituraDoAluno& l : announcements::leiturasDoComunicado(local, linha, todas()))
        leituras << l.aluno + QLatin1Char('|') + l.imei + QLatin1Char('|') + l.turma + QLatin1Char('|')
                        + (l.lido() ? l.hora.toString(QStringLiteral("HH:mm")) : QStringLiteral("-"));
    // Unread first, then the reads by hour. ANA's 20:00 comes from the reminder's row, and DANI
    // has one entry although both the announcement and the reminder went to her slot.
    EXPECT_EQ(leituras, (QStringList{"CAIO|353331|2º ANO B|-", "DANI|351112|2º ANO B|-", "BRUNO|352221|1º ANO A|08:30",
                                     "ANA|351111|1º ANO A|09:00", "ANA|351112|1º ANO A|20:00"}));
    // One link for the whole reminder, not one for each of its two rows.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_lembretes")), QStringList{"1"});
}

TEST_F(Lembrete, TheAnnouncementsOwnTextAddsRowsToItAndLinksNothing)
{
    ASSERT_EQ(lembrar(support::reuniao), 2u);
    const std::vector<LinhaDoQuadro> linhas = announcements::quadroDeLeituras(local);
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].texto, support::reuniao);
    // CAIO's row, already waiting, and the two just queued.
    EXPECT_EQ(linhas[0].pendentes, 3);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_lembretes")), QStringList{"0"});
}

TEST_F(Lembrete, OneWhoseReadsAreNoLongerFollowedIsRefusedAndSaysWhy)
{
    // A copy of the board's line, so the flag can be changed without touching the database. An
    // empty answer means the reminder is allowed.
    LinhaDoQuadro antiga = reuniao();
    EXPECT_TRUE(announcements::recusaDoLembrete(antiga, 30).isEmpty());
    antiga.acompanhada = false;
    EXPECT_EQ(announcements::recusaDoLembrete(antiga, 10),
              QStringLiteral("Este comunicado é de antes dos últimos 10 dia(s): as leituras dele não são mais buscadas"
                             " na nuvem, e não há como saber quem ainda não leu"));
}

TEST_F(Lembrete, ARowTheServerRefusesLeavesNeitherRowsNorLinkAndTheNextOneQueuesAll)
{
    // Refuses only student 15, so a row for 11 may already be in when the error comes and must be
    // undone with it.
    dbs.localStatement(QStringLiteral("create trigger recusa before insert on cadcomunicado for each row"
                                      " begin if new.CodCli = 15 then signal sqlstate 'HY000' set message_text ="
                                      " 'recusado'; end if; end"));
    EXPECT_THROW(lembrar(texto), db::Error);
    EXPECT_EQ(lembretes(texto), QStringList());
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_lembretes")), QStringList{"0"});
    dbs.local(QStringLiteral("drop trigger recusa"));
    // Still 2: had 11's row been left pending by the failed attempt, its slot would be skipped and
    // this would be 1.
    EXPECT_EQ(lembrar(texto), 2u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_lembretes")), QStringList{"1"});
}

TEST_F(Lembrete, TheUploadSendsEachRowOnceThroughACloudThatRefusedItFirst)
{
    ASSERT_EQ(lembrar(texto), 2u);
    db::Connection nuvem;
    nuvem.settings() = dbs.cloudSettings();
    QTemporaryDir pasta;
    // The same file serves all three runs, so the later ones start from whatever the refused one
    // left in it.
    const QString arquivo = pasta.filePath(QStringLiteral("em-voo.json"));
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on cadcomunicado for each row begin"
                                      " signal sqlstate 'HY000' set message_text = 'sem gravar', mysql_errno = 1290;"
                                      " end"));
    EXPECT_THROW(announcements::Envio(local, nuvem, arquivo, andamento, jobs::semConcorrencia()).executar(), db::Error);
    dbs.cloud(QStringLiteral("drop trigger recusa"));
    // The first run sends what was refused; the second must find nothing left to send.
    for (int vez = 0; vez < 2; ++vez)
        announcements::Envio(local, nuvem, arquivo, andamento, jobs::semConcorrencia()).executar();
    // Selected without distinct, so a row sent twice would show twice.
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select CodCli, IMEI from cadcomunicado where Comunicado = '%1'"
                                           " order by CodCli")
                                .arg(texto)),
              (QStringList{"11|351112", "15|351112"}));
    EXPECT_EQ(lembretes(texto), (QStringList{"11|351112|S", "15|351112|S"}));
}

} // namespace
