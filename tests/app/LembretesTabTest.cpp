// The "LEITURAS" tab as a coordinator follows an announcement up: by class,
// a reminder to those who have not read it, and the list of families to call.

#include "LembretesDaEscola.h"
#include "ListasLidas.h"
#include "TestPrinting.h"
#include "WindowFixture.h"

#include "app/ModelosDoQuadro.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

using support::WindowFixture;

// Reads through the grid's own model, top to bottom, so a sort or a filter shows up in the order
// and number of the texts.
QStringList column(const QTableView& grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        texts << grid.model()->index(row, column).data().toString();
    return texts;
}

// Joins the cells of a row with a bar, so a whole grid compares as a short list such as "2º ANO
// B|2|1|0|0%".
QStringList rows(const QTableView& grid)
{
    QStringList texts;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            cells << grid.model()->index(row, c).data().toString();
        texts << cells.join(QLatin1Char('|'));
    }
    return texts;
}

// The reminder as the window proposes it for the chosen announcement. The first test checks that
// the text box holds exactly this, and the queries below find the reminder's rows by it.
const QString lembrete = QStringLiteral("Lembrete: ") + support::reuniao;

class LembretesTab : public testing::Test, public WindowFixture {
protected:
    // The rows are written before a test opens its window, so the tab has them at its first
    // reading.
    LembretesTab() { support::lembretesDaEscola(dbs); }

    // Opens the window and brings the tab to the front, where it reads its lists. Whatever the
    // window has to know by then, such as settings.diasDeLeitura or extra rows, is set before this
    // call.
    support::Janela showTab()
    {
        TfrmCadAparelho& w = open();
        w.show();
        janela().escolherAba(QStringLiteral("LEITURAS"));
        QCoreApplication::processEvents();
        return janela();
    }

    // Reads the reminder's rows straight from the local database, independently of the grids.
    // Ordering by student keeps the comparison steady.
    QStringList reminderRows()
    {
        return dbs.localRows(QStringLiteral("select CodCli, IMEI, Enviado from cadcomunicado where Comunicado = '%1'"
                                            " order by CodCli")
                                 .arg(lembrete));
    }
};

TEST_F(LembretesTab, TheChosenAnnouncementsReadsByClassAndTheClassFilter)
{
    support::Janela j = showTab();
    ASSERT_EQ(j.comunicados().rowCount(), 2);
    EXPECT_EQ(j.controle<QPlainTextEdit>("textoDoLembrete").toPlainText(), lembrete);
    // The percentage drops its fraction: 2 read out of 3 is 66.67 and shows as 66%.
    EXPECT_EQ(rows(j.gradeDasTurmas()), (QStringList{"1º ANO A|2|3|2|66%", "2º ANO B|2|1|0|0%"}));

    // One choice of class narrows three grids together: the counts of the announcements, the
    // students of the chosen one and the table of classes.
    j.escolherTurmaDasLeituras(QStringLiteral("2º ANO B"));
    EXPECT_EQ(column(j.gradeDosComunicados(), 3), (QStringList{"2", "1"}));
    EXPECT_EQ(column(j.gradeDosLeitores(), 0), (QStringList{"CAIO", "DANI"}));
    EXPECT_EQ(rows(j.gradeDasTurmas()), QStringList{"2º ANO B|2|1|0|0%"});
    // This entry lifts the filter, so all five rows are back, the three unread ones ahead of the
    // two read.
    j.escolherTurmaDasLeituras(QStringLiteral("<< TODAS >>"));
    EXPECT_EQ(column(j.gradeDosLeitores(), 0), (QStringList{"ANA", "CAIO", "DANI", "BRUNO", "ANA"}));
}

TEST_F(LembretesTab, AClickOnAColumnsTitleSortsTheGridAndKeepsTheChosenAnnouncement)
{
    support::Janela j = showTab();
    QTableView& alunos = j.gradeDosLeitores();
    // Setting the indicator emits the same signal as a click on the title, so the sort runs as it
    // does for the operator. It replaces the order that puts the unread first.
    alunos.horizontalHeader()->setSortIndicator(app::ModeloDasLeituras::Aluno, Qt::DescendingOrder);
    EXPECT_EQ(column(alunos, 0), (QStringList{"DANI", "CAIO", "BRUNO", "ANA", "ANA"}));
    QTableView& comunicados = j.gradeDosComunicados();
    comunicados.horizontalHeader()->setSortIndicator(app::ModeloDoQuadro::Comunicado, Qt::AscendingOrder);
    EXPECT_EQ(column(comunicados, 0), (QStringList{"Passeio", support::reuniao}));
    // The chosen announcement was in row 0 and the sort moved it to row 1 behind "Passeio". The
    // choice has to follow the announcement and not the row number, and so do the mark and the
    // students below.
    EXPECT_EQ(comunicados.currentIndex().row(), 1);
    EXPECT_EQ(comunicados.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    EXPECT_EQ(column(alunos, 0).size(), 5);
}

TEST_F(LembretesTab, TheReminderGoesInTwoClicksToThoseWhoHaveNotReadAndIsUploaded)
{
    support::Janela j = showTab();
    // The question opens inside lembrarQuemNaoLeu(), so its answer has to be ready before the
    // call.
    dialogs.answer(true);
    j.lembrarQuemNaoLeu();
    EXPECT_EQ(dialogs.shown.value(0), QStringLiteral("ask|Atenção|Enviar mensagem agora?"));
    // Queued and sent at once, as ENVIAR MENSAGEM does.
    EXPECT_EQ(reminderRows(), (QStringList{"11|351112|S", "15|351112|S"}));
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select CodCli, IMEI from cadcomunicado where Comunicado = '%1'"
                                           " order by CodCli")
                                .arg(lembrete)),
              (QStringList{"11|351112", "15|351112"}));
    // Under its announcement, not an announcement of its own.
    EXPECT_EQ(j.comunicados().rowCount(), 2);
    // Two counts the rows queued above, one each for students 11 and 15, although the grid lists
    // three unread.
    EXPECT_EQ(j.comunicados().linhas()[0].lembretes, 2);
    // Once a guardian reads it, a second reminder leaves them out.
    dbs.local(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '21:00:00'"
                             " where Comunicado = '%1' and CodCli = 15")
                  .arg(lembrete));
    // The date was written on the reminder's row of student 15 and not on the first
    // announcement's, and still counts as read. This round therefore adds a single row, for
    // student 11, making three.
    dialogs.answer(true);
    j.lembrarQuemNaoLeu();
    EXPECT_EQ(reminderRows(), (QStringList{"11|351112|S", "11|351112|S", "15|351112|S"}));
    // And when all have read, none.
    dbs.local(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '21:30:00' where CodCli = 11"));
    // The update just before marks all rows of student 11 whatever their text, which leaves nobody
    // to remind. The box must then be an information, and the number of rows stays at three.
    dialogs.answer(true);
    j.lembrarQuemNaoLeu();
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("inform|"))) << dialogs.shown.last().toStdString();
    EXPECT_EQ(reminderRows().size(), 3);
}

TEST_F(LembretesTab, ANoQueuesNothingAndAnEmptyTextIsRefused)
{
    support::Janela j = showTab();
    dialogs.answer(false);
    j.lembrarQuemNaoLeu();
    EXPECT_EQ(reminderRows(), QStringList());
    // A text of blanks alone counts as empty.
    j.escreverLembrete(QStringLiteral("   "));
    j.lembrarQuemNaoLeu();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("warn|Atenção|Não há mensagem a ser enviada"));
    // Seven is what the table held from the start, so neither the refused question nor the refused
    // text has added a row.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado")), QStringList{"7"});
}

TEST_F(LembretesTab, AnAnnouncementWhoseReadsAreNoLongerFollowedOffersNoReminderAndSaysWhy)
{
    // With two days the newest announcement still has its reads followed and the one in row 1 no
    // longer does, so moving between them switches the button.
    settings.diasDeLeitura = 2;
    support::Janela j = showTab();
    EXPECT_TRUE(j.controle<QPushButton>("btnLembrar").isEnabled());
    j.gradeDosComunicados().setCurrentIndex(j.comunicados().index(1, 0));
    EXPECT_FALSE(j.controle<QPushButton>("btnLembrar").isEnabled());
    EXPECT_EQ(j.textoDe("recusaDoLembrete"),
              QStringLiteral("Este comunicado é de antes dos últimos 2 dia(s): as leituras dele não são mais buscadas"
                             " na nuvem, e não há como saber quem ainda não leu"));
}

TEST_F(LembretesTab, TheListToCallIsTheGridsUnreadAndTheFamiliesWithNoAppInCsvAndPdf)
{
    // The files are read back by outside programs; where those are absent the test is skipped
    // rather than failed.
    if (!support::leitoresDasListas())
        GTEST_SKIP() << "no python3 nor pdftotext to read the lists back with here";
    support::Janela j = showTab();
    QTemporaryDir pasta;
    const QString csv = pasta.filePath(QStringLiteral("lista.csv"));
    j.gravarListaEmCsv(csv);
    const std::vector<QStringList> lidas = support::csvLido(csv);
    // One line of titles, three unread rows and one family without the app.
    ASSERT_EQ(lidas.size(), 5u);
    // The grid's rows nobody read, in its order, then the families with no app.
    const app::ModeloDasLeituras& grade = j.leitores();
    // The expected rows are taken from the model as it stands instead of being typed out, which
    // ties the file to the grid's order as well as to its content.
    QStringList naGrade;
    for (const announcements::LeituraDoAluno& aluno : grade.alunos()) {
        if (!aluno.lido())
            naGrade << aluno.aluno + QLatin1Char('|') + aluno.responsavel + QLatin1Char('|') + aluno.imei;
    }
    naGrade << QStringLiteral("EVA||");
    QStringList noArquivo;
    // Starts at 1 to pass over the titles. Fields 2, 4 and 6 are the student, the guardian and the
    // IMEI; EVA has neither of the last two, hence "EVA||".
    for (std::size_t i = 1; i < lidas.size(); ++i)
        noArquivo << lidas[i][2] + QLatin1Char('|') + lidas[i][4] + QLatin1Char('|') + lidas[i][6];
    EXPECT_EQ(noArquivo, naGrade);
    EXPECT_EQ(lidas[1][0], QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(lidas[4][7], QStringLiteral("SEM APLICATIVO"));

    const QString pdf = pasta.filePath(QStringLiteral("lista.pdf"));
    j.gravarListaEmPdf(pdf);
    const QString texto = support::textoDoPdf(pdf);
    for (const char* esperado : {"Reunião de pais, sexta às 19h", "ANA", "CAIO", "DANI", "EVA", "(11) 98888-1112",
                                 "SEM APLICATIVO", "A ENVIAR", "2º ANO B"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // BRUNO's guardian has read it, so his name must not reach a list of families to call.
    EXPECT_FALSE(texto.contains(QStringLiteral("BRUNO"))) << texto.toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
}

// The folder in the path doesn't exist, so opening the file fails. value() gives an empty string
// where no box was shown, so a missing warning fails the check instead of reading past the end of
// the list.
TEST_F(LembretesTab, AFileThatCannotBeWrittenIsToldAndNothingElseHappens)
{
    support::Janela j = showTab();
    j.gravarListaEmCsv(QStringLiteral("/nao/existe/lista.csv"));
    EXPECT_TRUE(
        dialogs.shown.value(0).startsWith(QStringLiteral("warn|Atenção|Não foi possível gravar /nao/existe/lista.csv")))
        << dialogs.shown.value(0).toStdString();
    j.gravarListaEmPdf(QStringLiteral("/nao/existe/lista.pdf"));
    EXPECT_TRUE(
        dialogs.shown.value(1).startsWith(QStringLiteral("warn|Atenção|Não foi possível gravar /nao/existe/lista.pdf")))
        << dialogs.shown.value(1).toStdString();
}

// The rows of the local table the session has read one after another
// since it connected: a pass over cadcomunicado reads every one of them.
long long linhasLidas(db::Connection& local)
{
    // The counter belongs to one session and keeps growing, so it has to be asked on the window's
    // own connection and compared as a difference. The answer is one row of name and value, hence
    // column 1.
    return local.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Handler_read_rnd_next'")).text(0, 1).toLongLong();
}

// As the tab opens, the board kept is trusted with no pass over
// cadcomunicado (no index of ours on it) while the server knows of no write
// to it since the board saw its rows; a class chosen after filters the board
// trusted then. A row written since: one pass, and the tab shows it at once.
TEST_F(LembretesTab, ReadsTheRowsOnlyWhereTheyWereWrittenSinceTheBoardSawThem)
{
    // Large enough to drown the other reads of the session: a full pass adds at least 20000 to the
    // counter, and staying under half of that shows there was none.
    constexpr long long antigas = 20000; // older than the tab's days: read, never shown
    // seq_1_to_20000 is a MariaDB sequence table, which yields one row per number, so a single
    // statement writes them all.
    dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, CodCli, IMEI, Enviado)"
                             " select 'Antigo', current_date - interval 100 day, '08:00:00', 11, '351111', 'S'"
                             " from seq_1_to_%1")
                  .arg(antigas));
    support::Janela j = showTab();
    // showTab() has already opened the window, so the fixture's own pointer is used instead of
    // opening another.
    TfrmCadAparelho& w = *window;
    ASSERT_EQ(j.comunicados().rowCount(), 2);
    ASSERT_TRUE(j.comunicados().linhas().front().guardada);
    long long antes = linhasLidas(w.conexaoLocal());
    w.AtualizarLeituras();
    EXPECT_LT(linhasLidas(w.conexaoLocal()) - antes, antigas / 2);
    antes = linhasLidas(w.conexaoLocal());
    j.escolherTurmaDasLeituras(QStringLiteral("2º ANO B"));
    EXPECT_LT(linhasLidas(w.conexaoLocal()) - antes, antigas / 2);
    EXPECT_EQ(column(j.gradeDosLeitores(), 0), (QStringList{"CAIO", "DANI"}));

    // CAIO's guardian read it, as another program wrote.
    const QStringList lidos = rows(j.gradeDosComunicados());
    // This goes through the test's connection, so the window can learn of the write only from the
    // server.
    dbs.local(QStringLiteral("update cadcomunicado set Enviado = 'S', DtLido = current_date, HrLido = '10:00:00'"
                             " where CodCli = 13 and dtComunicado = current_date"));
    antes = linhasLidas(w.conexaoLocal());
    w.AtualizarLeituras();
    // The pass has to go over the old rows too, so at least 20000 reads are expected, and the grid
    // must differ from what it showed before the write.
    EXPECT_GE(linhasLidas(w.conexaoLocal()) - antes, antigas);
    EXPECT_NE(rows(j.gradeDosComunicados()), lidos);
}

} // namespace
