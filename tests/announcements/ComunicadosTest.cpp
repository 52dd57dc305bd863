// Queueing announcements for the listed students, and uploading the pending
// ones to the cloud.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "announcements/Comunicados.h"
#include "announcements/EmVoo.h"
#include "app/Gauge.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using support::WindowFixture;

// Gives every test a school with three enrolled students. ANA has three phone slots filled, CAIO
// has one, and BRUNO's two hold only 12345, for which no row is expected. An announcement to the
// whole list therefore makes four rows: three for ANA and one for CAIO. ANA and CAIO share 351111,
// which shows that a number is not merged across students.
class ComunicadosTest : public testing::Test, public WindowFixture {
protected:
    ComunicadosTest()
    {
        year = QDate::currentDate().year();
        // Runs in the constructor, so the data is there before a test calls open(). arg() replaces
        // every %1, which puts the class and the three enrolments in the same year.
        dbs.local(
            QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
                           "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
                           "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae, IMEIResponsavel) values"
                           " (1, 'ANA', '351111', '  352222', '353333'), (2, 'BRUNO', '12345', '   12345  ', NULL),"
                           " (3, 'CAIO', NULL, '351111', NULL);"
                           "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values"
                           " (1, %1, 1, 1), (2, %1, 1, 2), (3, %1, 1, 3)")
                .arg(year));
    }
    // The local queue in key order, one string per row with the columns joined by "|". The last
    // two columns are conditions that read 1 when the row is dated today and has a time, so the
    // expected strings need no clock values.
    QStringList queued()
    {
        return dbs.localRows(QStringLiteral(
            "select CodCli, IMEI, Ativo, cnpj, envioImediato, dtParaEnvio, Enviado, dtComunicado = curdate(),"
            " HrComunicado is not null from cadcomunicado order by codcomunicado"));
    }
    // The cloud's rows in the order of their id, so that comparing the list checks the upload
    // order too.
    QStringList inTheCloud()
    {
        return dbs.cloudRows(
            QStringLiteral("select CodCli, IMEI, envioImediato, dtParaEnvio from cadcomunicado order by id"));
    }
    void send(const QString& text)
    {
        janela().escreverMensagem(text);
        // The answer has to be ready before enviarMensagem(), which asks its question before it
        // returns.
        dialogs.answer(true);
        janela().enviarMensagem();
    }
    // A pending row put straight into the local queue.
    void pending(const QString& values)
    {
        dbs.local(
            QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI,"
                           " cnpj, envioImediato, dtParaEnvio, Enviado, DtLido, HrLido) values (%1)")
                .arg(values));
    }

    // Set by the constructor; tests that add classes or enrolments use it to stay in the same
    // school year.
    int year = 0;
};

// Follows one announcement all the way: the question, the rows in the local queue, the copies in
// the cloud and the gauge. The queue already reads Enviado = S afterwards, because
// enviarMensagem() also runs the upload.
TEST_F(ComunicadosTest, OneRowPerFilledSlotInOrderThenEveryImmediateRowGoesUp)
{
    open();
    const QDateTime before = QDateTime::currentDateTime();
    send(QStringLiteral("Reunião de pais 😀\nAmanhã"));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("ask|Atenção|Enviar mensagem agora?")});
    // Each row carries the moment it was queued, to the second, here and in
    // the cloud.
    const QString when = QStringLiteral("select concat(dtComunicado, ' ', HrComunicado) from cadcomunicado");
    for (const QString& at : dbs.localRows(when) + dbs.cloudRows(when)) {
        const QDateTime queuedAt = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The columns hold whole seconds, so the lower bound drops its milliseconds: a row queued
        // at 10:00:00.800 reads 10:00:00 and would otherwise seem older than a start at
        // 10:00:00.700.
        EXPECT_TRUE(queuedAt.isValid() && queuedAt >= before.addMSecs(-before.time().msec()) && queuedAt <= after)
            << at.toStdString() << " is not between " << before.toString(Qt::ISODateWithMs).toStdString() << " and "
            << after.toString(Qt::ISODateWithMs).toStdString();
    }
    // The blanks in front of 352222 are kept as they are in the student's record, while the
    // school's cnpj is reduced to its digits.
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("1|351111|S|12345678000195|S|NULL|S|1|1"),
                                     QStringLiteral("1|  352222|S|12345678000195|S|NULL|S|1|1"),
                                     QStringLiteral("1|353333|S|12345678000195|S|NULL|S|1|1"),
                                     QStringLiteral("3|351111|S|12345678000195|S|NULL|S|1|1")}));
    // The emoji takes four bytes in UTF-8, so this also checks that the connection and the column
    // carry such characters, here and below in the cloud.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select distinct Comunicado from cadcomunicado")),
              QStringList{QStringLiteral("Reunião de pais 😀\r\nAmanhã")});
    EXPECT_EQ(inTheCloud(), (QStringList{QStringLiteral("1|351111|S|NULL"), QStringLiteral("1|  352222|S|NULL"),
                                         QStringLiteral("1|353333|S|NULL"), QStringLiteral("3|351111|S|NULL")}));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select distinct Comunicado, cnpj, Ativo from cadcomunicado")),
              QStringList{QStringLiteral("Reunião de pais 😀\r\nAmanhã|12345678000195|S")});
    // The gauge counts rows, not students: four for the two students who have usable numbers.
    EXPECT_EQ(janela().andamentoDosComunicados().maxValue(), 4);
    EXPECT_EQ(janela().andamentoDosComunicados().progress(), 4);
}

TEST_F(ComunicadosTest, AMemoOfBlanksOrOneLineBreakIsAMessage)
{
    open();
    send(QStringLiteral("\n"));
    send(QStringLiteral("   "));
    // The brackets make blanks and line breaks visible in the result. Each message makes four
    // equal rows, which distinct folds into one.
    EXPECT_EQ(dbs.localRows(
                  QStringLiteral("select distinct concat('[', Comunicado, ']') from cadcomunicado order by 1")),
              (QStringList{QStringLiteral("[\r\n]"), QStringLiteral("[   ]")}));
}

// What the memo holds is stored as it is, its lines joined by carriage
// return and line feed.
struct MemoCase {
    const char* name;
    const char* memo;
    const char* stored;
};

// Found by gtest through the argument's type; without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const MemoCase& c, std::ostream* out)
{
    *out << c.name;
}

class MemoTexts : public ComunicadosTest, public testing::WithParamInterface<MemoCase> {};

TEST_P(MemoTexts, AreStoredAsTyped)
{
    open();
    send(QString::fromUtf8(GetParam().memo));
    // Compared as hexadecimal bytes, so that look-alikes differ: a no-break space is C2A0 and an
    // ordinary blank is 20. toUpper() matches the capitals that the server's hex() gives.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select distinct hex(Comunicado) from cadcomunicado")),
              QStringList{QString::fromLatin1(QByteArray(GetParam().stored).toHex().toUpper())});
}

// QPlainTextEdit::toPlainText() turns no-break spaces into blanks and line separators into line
// feeds, so the noBreakSpaces and lineSeparator cases fail if the message is read that way. The
// carriageReturnAndLineFeed case makes sure that an existing pair does not gain a second carriage
// return.
INSTANTIATE_TEST_SUITE_P(Texts, MemoTexts,
                         testing::Values(MemoCase{"twoLines", "Aviso\nAmanhã", "Aviso\r\nAmanhã"},
                                         MemoCase{"lineBreakAfterTheLastLine", "Aviso\n", "Aviso\r\n"},
                                         MemoCase{"carriageReturnAndLineFeed", "Aviso\r\nAmanhã", "Aviso\r\nAmanhã"},
                                         MemoCase{"noBreakSpaces", "Reunião\u00a0às\u00a019h",
                                                  "Reunião\u00a0às\u00a019h"},
                                         MemoCase{"lineSeparator", "Aviso\u2028Amanhã", "Aviso\u2028Amanhã"},
                                         MemoCase{"blanksAndTabsAtTheEnds", " \tAviso\t ", " \tAviso\t "}),
                         support::CaseName());

// A Qt text edit normally inserts U+2028 for Shift+Enter, a character that the lineSeparator case
// above expects to be stored untouched. Here the keys are really pressed, and the result must be
// an ordinary line break.
TEST_F(ComunicadosTest, ShiftEnterInTheMemoStartsANewLine)
{
    open();
    QTest::keyClicks(&janela().campoDaMensagem(), QStringLiteral("Aviso"));
    QTest::keyClick(&janela().campoDaMensagem(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&janela().campoDaMensagem(), QStringLiteral("Amanha"));
    dialogs.answer(true);
    janela().enviarMensagem();
    EXPECT_EQ(dbs.localRows(QStringLiteral("select distinct hex(Comunicado) from cadcomunicado")),
              QStringList{QString::fromLatin1(QByteArrayLiteral("Aviso\r\nAmanha").toHex().toUpper())});
}

TEST_F(ComunicadosTest, AnEmptyMemoIsRefusedAndNothingHappens)
{
    open();
    // This row is due, so it would reach the cloud if the refusal came only after the upload had
    // started. The empty cloud shows that the whole command stops at the warning.
    pending(QStringLiteral("'antigo', '2019-06-25', '14:05:09', 'S', 1, '351111', '1', 'S', NULL, 'N', NULL, NULL"));
    janela().campoDaMensagem().clear();
    janela().enviarMensagem();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("warn|Atenção|Não há mensagem a ser enviada")});
    EXPECT_EQ(inTheCloud(), QStringList());
}

// Refusing the question leaves the queue empty; the row must not be written before the answer is
// known.
TEST_F(ComunicadosTest, NoStoresNothing)
{
    open();
    janela().escreverMensagem(QStringLiteral("Aviso"));
    dialogs.answer(false);
    janela().enviarMensagem();
    EXPECT_EQ(queued(), QStringList());
}

// Two announcements, one for a later day and one for today, go through the same window. The list
// is narrowed to CAIO, who has one slot, so each send() makes exactly one row.
TEST_F(ComunicadosTest, AScheduledRowWaitsForItsDay)
{
    open();
    janela().escolherOpcaoDeEnvio(QStringLiteral("DATA PROGRAMADA"));
    EXPECT_TRUE(janela().dataDeEnvio().isEnabled());
    EXPECT_EQ(janela().dataDeEnvio().date(), QDate::currentDate());
    janela().dataDeEnvio().setDate(QDate::currentDate().addDays(3));
    janela().filtrarAlunos(QStringLiteral("CAIO"));
    send(QStringLiteral("Passeio"));
    // A scheduled row has envioImediato N and carries its date; Enviado stays N because the upload
    // that follows the queueing passes it over.
    EXPECT_EQ(queued(), QStringList{QStringLiteral("3|351111|S|12345678000195|N|%1|N|1|1")
                                        .arg(QDate::currentDate().addDays(3).toString(Qt::ISODate))});
    EXPECT_EQ(inTheCloud(), QStringList());

    janela().dataDeEnvio().setDate(QDate::currentDate());
    send(QStringLiteral("Hoje"));
    // Only the second announcement goes up. The first is still in the queue during this upload and
    // must stay there, as its day has not come.
    EXPECT_EQ(inTheCloud(),
              QStringList{QStringLiteral("3|351111|N|%1").arg(QDate::currentDate().toString(Qt::ISODate))});

    janela().escolherOpcaoDeEnvio(QStringLiteral("ENVIO IMEDIATO"));
    EXPECT_FALSE(janela().dataDeEnvio().isEnabled());
}

// The upload takes a scheduled row only on its very day, so a row with a past date would stay in
// the queue for good. Both refusals come before the question, which is why no answer is prepared.
TEST_F(ComunicadosTest, AnAnnouncementThatCouldNeverBeSentIsRefused)
{
    open();
    janela().escolherOpcaoDeEnvio(QStringLiteral("DATA PROGRAMADA"));
    janela().dataDeEnvio().setDate(QDate(2019, 3, 29));
    janela().escreverMensagem(QStringLiteral("Aviso"));
    janela().enviarMensagem();
    // The text is none of the choices, so the second attempt has to fail for want of an option and
    // not because of the date.
    janela().escolherOpcaoDeEnvio(QStringLiteral("AMANHÃ CEDO"));
    EXPECT_TRUE(janela().dataDeEnvio().isEnabled()); // no item chosen: left as it was
    janela().enviarMensagem();
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("warn|Atenção|A data programada já passou: escolha hoje ou uma data futura."),
                           QStringLiteral(
                               "warn|Atenção|Escolha a opção de envio: ENVIO IMEDIATO ou DATA PROGRAMADA.")}));
    EXPECT_EQ(queued(), QStringList());
}

TEST_F(ComunicadosTest, AStudentListedTwiceGetsEveryRowTwiceAndNoCnpjDigitsGiveZeros)
{
    // Done before open(). CAIO gets a second enrolment in the same year and so stands twice in the
    // list, and the cnpj loses all its digits.
    dbs.local(QStringLiteral("insert into cadturmas values (2, '2º ANO A', 'MATUTINO', %1);"
                             "insert into cadmatricula (codcli, periodoletivo, codturma) values (3, %1, 2);"
                             "update cadempresa set cnpj = 'ISENTO'")
                  .arg(year));
    open();
    janela().filtrarAlunos(QStringLiteral("CAIO"));
    send(QStringLiteral("Aviso"));
    // Two lines for one student give two equal rows, with no attempt to merge them. The cnpj is
    // the run of eleven zeros that text::SoNumeros() gives for a text without digits.
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("3|351111|S|00000000000|S|NULL|S|1|1"),
                                     QStringLiteral("3|351111|S|00000000000|S|NULL|S|1|1")}));
}

// In contrast to an empty memo, an empty list does not stop the command: the row count stays at
// the one older row, and that row is uploaded.
TEST_F(ComunicadosTest, AnEmptyListStoresNothingButTheUploadStillRuns)
{
    open();
    pending(QStringLiteral("'antigo', '2019-06-25', '14:05:09', 'S', 1, '351111', '1', 'S', NULL, 'N', NULL, NULL"));
    janela().filtrarAlunos(QStringLiteral("NINGUEM"));
    send(QStringLiteral("Aviso"));
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(inTheCloud(), QStringList{QStringLiteral("1|351111|S|NULL")});
}

TEST_F(ComunicadosTest, TheStudentsListedAtConfirmationAreTheOnesCovered)
{
    // The timer can fire only when events are processed, which happens while send() is at work.
    // BRUNO has no usable number, so if the new filter decided who is covered, no row would be
    // queued at all.
    open();
    // The operator types a name while the announcement is being queued.
    QTimer::singleShot(0, window.get(), [this] { janela().filtrarAlunos(QStringLiteral("BRUNO")); });
    send(QStringLiteral("Aviso"));
    // Proves that the filter did take effect during send(); without this check the test could pass
    // with a timer that had not fired yet.
    EXPECT_EQ(janela().alunos().recordCount(), 1u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select distinct CodCli from cadcomunicado order by 1")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// The memo survives a no and is emptied by a yes. Each call asks anew, so an answer is set before
// each and the question appears twice in shown.
TEST_F(ComunicadosTest, ClearingTheMemoAsksFirst)
{
    open();
    janela().escreverMensagem(QStringLiteral("Aviso"));
    dialogs.answer(false);
    janela().limparMensagem();
    EXPECT_EQ(janela().mensagem(), QStringLiteral("Aviso"));
    dialogs.answer(true);
    janela().limparMensagem();
    EXPECT_EQ(janela().mensagem(), QString());
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Limpar Mensagem?"),
                                          QStringLiteral("ask|Atenção|Limpar Mensagem?")}));
}

// Which rows of the local queue the upload takes.
struct PendingCase {
    const char* name;
    const char* imediato; // envioImediato, as SQL
    int dayOffset; // dtParaEnvio from today; 999 for NULL
    const char* enviado; // as SQL
    bool uploaded;
};

void PrintTo(const PendingCase& c, std::ostream* out)
{
    *out << c.name;
}

class PendingRows : public ComunicadosTest, public testing::WithParamInterface<PendingCase> {};

// Puts one row in the queue, runs the upload directly and checks both sides: whether the cloud got
// the row, and whether the local row was marked.
TEST_P(PendingRows, AreImmediateOrDueTodayAndNotYetSent)
{
    open();
    const PendingCase& c = GetParam();
    // The date is an SQL expression, so the server works it out from its own curdate(): an offset
    // of -1 becomes curdate() + interval -1 day, which is yesterday.
    const QString date = c.dayOffset == 999 ? QStringLiteral("NULL")
                                            : QStringLiteral("curdate() + interval %1 day").arg(c.dayOffset);
    pending(QStringLiteral("'x', NULL, NULL, 'S', 1, '351111', '1', %1, %2, %3, NULL, NULL")
                .arg(QLatin1String(c.imediato), date, QLatin1String(c.enviado)));
    window->EnviarMensagens();
    EXPECT_EQ(inTheCloud().size(), c.uploaded ? 1 : 0);
    // An uploaded row must read S, any other must keep what it had. The case holds SQL text, so
    // its quotes are removed before comparing; NULL has none and matches the word that ifnull()
    // gives.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select ifnull(Enviado, 'NULL') from cadcomunicado")),
              QStringList{c.uploaded ? QStringLiteral("S") : QString::fromUtf8(c.enviado).remove(QLatin1Char('\''))});
}

// An immediate row goes up whatever its date, even 30 days old or missing, while a scheduled one
// needs today's date exactly. In both cases Enviado must be N: NULL and unknown letters keep the
// row back just as S does.
INSTANTIATE_TEST_SUITE_P(Rule, PendingRows,
                         testing::Values(PendingCase{"immediateWhateverItsDate", "'S'", -30, "'N'", true},
                                         PendingCase{"immediateWithoutDate", "'S'", 999, "'N'", true},
                                         PendingCase{"scheduledForToday", "'N'", 0, "'N'", true},
                                         PendingCase{"scheduledForYesterday", "'N'", -1, "'N'", false},
                                         PendingCase{"scheduledForTomorrow", "'N'", 1, "'N'", false},
                                         PendingCase{"neitherImmediateNorDated", "'N'", 999, "'N'", false},
                                         PendingCase{"alreadySent", "'S'", 0, "'S'", false},
                                         PendingCase{"sentIsNull", "'S'", 0, "NULL", false},
                                         PendingCase{"sentIsSomethingElse", "'S'", 0, "'X'", false}),
                         support::CaseName());

// Nulls are not all treated alike: a missing Comunicado or Ativo reaches the cloud as an empty
// text, while a missing DtLido stays NULL. The cloud's own Enviado is NULL too, since the local
// mark is not copied.
TEST_F(ComunicadosTest, ValuesArriveUnchangedAndNullsAsTheCloudTakesThem)
{
    open();
    pending(QStringLiteral(
        "NULL, '2019-06-25', '14:05:09', NULL, 7, '351111', '123', 'S', '2019-07-01', 'N', NULL, '08:00:00'"));
    window->EnviarMensagens();
    EXPECT_EQ(dbs.cloudRows(
                  QStringLiteral("select Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, DtLido, HrLido,"
                                 " cnpj, IMEI, dtParaEnvio, envioImediato, Enviado from cadcomunicado")),
              QStringList{QStringLiteral("|2019-06-25|14:05:09||7|NULL|08:00:00|123|351111|2019-07-01|S|NULL")});
}

// Rows alike in every value except the key are separate announcements. An upload that looked for
// an equal row in the cloud before inserting would drop the second, and this test would catch it.
TEST_F(ComunicadosTest, TwoEqualRowsGiveTwoCloudRows)
{
    open();
    for (int i = 0; i < 2; ++i)
        pending(QStringLiteral("'igual', '2019-06-25', '14:05:09', 'S', 1, '351111', '1', 'S', NULL, 'N', NULL, NULL"));
    window->EnviarMensagens();
    EXPECT_EQ(inTheCloud().size(), 2);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Enviado from cadcomunicado")),
              (QStringList{QStringLiteral("S"), QStringLiteral("S")}));
}

// With nothing to send, the upload must not even connect: no error is shown, the remote connection
// stays closed and the gauge has a maximum of 0.
TEST_F(ComunicadosTest, NoPendingRowLeavesTheCloudAlone)
{
    settings.cloud.port = 1; // any use of the cloud would fail
    open();
    window->EnviarMensagens();
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_FALSE(window->conexaoRemota().connected());
    EXPECT_EQ(janela().andamentoDosComunicados().maxValue(), 0);
}

// Three immediate rows, the middle one refused by a trigger in the cloud. The rows go up in key
// order and the first refusal ends the run, so the third stays N although the cloud would have
// taken it.
TEST_F(ComunicadosTest, ARejectedRowAndThoseAfterItStayPending)
{
    open();
    for (const char* imei : {"351111", "REJEITA", "353333"})
        pending(
            QStringLiteral("'x', NULL, NULL, 'S', 1, '%1', '1', 'S', NULL, 'N', NULL, NULL").arg(QLatin1String(imei)));
    dbs.cloudStatement(QStringLiteral(
        "create trigger recusa before insert on cadcomunicado for each row"
        " begin if new.IMEI = 'REJEITA' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    // guarded() shows the failure as an error box, which the test then finds in shown.
    window->guarded([this] { window->EnviarMensagens(); });
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|peraluz|recusado.")});
    // The first row is already S: its mark must not be lost when a later row of the same run
    // fails.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select IMEI, Enviado from cadcomunicado order by codcomunicado")),
              (QStringList{QStringLiteral("351111|S"), QStringLiteral("REJEITA|N"), QStringLiteral("353333|N")}));
    EXPECT_EQ(inTheCloud(), QStringList{QStringLiteral("1|351111|S|NULL")});
}

TEST_F(ComunicadosTest, AValueTheCloudCannotTakeHoldsBackItsRowAndThoseAfterItOnly)
{
    open();
    // A time of day past 24 hours: the local column takes it, the text the
    // cloud's column gets cannot be read back as a time.
    for (const char* hora : {"14:05:09", "25:00:00", "14:05:11"})
        pending(QStringLiteral("'x', NULL, '%1', 'S', 1, '351111', '1', 'S', NULL, 'N', NULL, NULL")
                    .arg(QLatin1String(hora)));
    window->guarded([this] { window->EnviarMensagens(); });
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|peraluz|'25:00:00' is not a valid time.")});
    EXPECT_EQ(dbs.localRows(QStringLiteral("select HrComunicado, Enviado from cadcomunicado order by codcomunicado")),
              (QStringList{QStringLiteral("14:05:09|S"), QStringLiteral("25:00:00|N"), QStringLiteral("14:05:11|N")}));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select HrComunicado from cadcomunicado")),
              QStringList{QStringLiteral("14:05:09")});
}

// The record in peraluz_em_voo has to be written before the cloud gets any row. When it is
// refused, the run ends there, with an empty cloud and the row still pending for a later run.
TEST_F(ComunicadosTest, WithoutARecordOfTheRowsInFlightNothingIsSent)
{
    open();
    pending(QStringLiteral("'x', NULL, NULL, 'S', 1, '351111', '1', 'S', NULL, 'N', NULL, NULL"));
    // The school's server refuses the record.
    dbs.localStatement(QStringLiteral("create trigger recusa before insert on peraluz_em_voo for each row"
                                      " signal sqlstate '45000' set message_text = 'sem registro'"));
    window->guarded([this] { window->EnviarMensagens(); });
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("error|peraluz|sem registro. Os comunicados não foram enviados.")});
    EXPECT_EQ(inTheCloud(), QStringList());
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Enviado from cadcomunicado")), QStringList{QStringLiteral("N")});
}

// Covers the gap between the cloud's insert and the local mark. The first run leaves the row
// uploaded but still N; the second must mark it without uploading it again, although its key has
// changed in between.
TEST_F(ComunicadosTest, AMarkingThatFailsIsMadeGoodByTheNextRunWithoutASecondCopy)
{
    open();
    pending(QStringLiteral("'x', NULL, NULL, 'S', 1, '351111', '1', 'S', NULL, 'N', NULL, NULL"));
    // Once the cloud has the row, the local row moves to another key, so
    // that the marking finds nothing.
    dbs.cloudStatement(QStringLiteral("create trigger muda after insert on cadcomunicado for each row"
                                      " update `%1`.cadcomunicado set codcomunicado = codcomunicado + 1000")
                           .arg(dbs.localName()));
    window->guarded([this] { window->EnviarMensagens(); });
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|peraluz|Update failed. Found 0 records.")});
    dbs.cloudStatement(QStringLiteral("drop trigger muda"));
    window->EnviarMensagens();
    // One row in the cloud means that the second run recognised the earlier upload; the S below
    // means that it also finished the marking.
    EXPECT_EQ(inTheCloud().size(), 1);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Enviado from cadcomunicado")), QStringList{QStringLiteral("S")});
}

// Rows refused by the database must not linger in the program's memory. If they did, the second
// announcement would try to store them again and fail, or bring them along.
TEST_F(ComunicadosTest, ARefusedQueueingIsNotStoredByTheNextOne)
{
    dbs.localStatement(QStringLiteral(
        "create trigger recusa before insert on cadcomunicado for each row"
        " begin if new.Comunicado = 'Longo demais' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    open();
    send(QStringLiteral("Longo demais"));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("error|peraluz|recusado."));
    EXPECT_EQ(queued(), QStringList());

    send(QStringLiteral("Curto"));
    // The last box is the question and not an error, so the second announcement went through
    // without complaint.
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("ask|Atenção|Enviar mensagem agora?"));
    // Exactly four rows, the usual number for the whole list, and none with the first text.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Comunicado, Enviado from cadcomunicado")),
              QStringList(4, QStringLiteral("Curto|S")));
    EXPECT_EQ(inTheCloud().size(), 4);
}

// The timer calls enviarMensagem() again while the first call is still processing events. The
// inner call gets only the warning, without a question, so the single answer prepared here is used
// by the outer one.
TEST_F(ComunicadosTest, NoQueueingStartsInsideAnotherJob)
{
    open();
    janela().escreverMensagem(QStringLiteral("Aviso"));
    QTimer::singleShot(0, window.get(), [this] { janela().enviarMensagem(); });
    dialogs.answer(true);
    janela().enviarMensagem();
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("ask|Atenção|Enviar mensagem agora?"),
                           QStringLiteral("warn|Atenção|Aguarde: outra tarefa ainda está em andamento.")}));
    // Four rows, not eight: the first announcement is completed and the second left no trace.
    EXPECT_EQ(queued().size(), 4);
}

} // namespace
