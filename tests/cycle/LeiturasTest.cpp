// peraluz --leituras: the announcements of the last days and who read them,
// from the school's own rows, on the console.

#include "CicloFixture.h"
#include "LeiturasDaEscola.h"
#include "LembretesDaEscola.h"
#include "ListasLidas.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

namespace {

using cyclefixture::HeadlessRun;

// The date as the DATA column writes it, counted back from today: day(0) is today and day(3) three
// days ago. The expected rows move with the calendar, as the window of days that --leituras lists
// does.
QString day(int back)
{
    return QDate::currentDate().addDays(-back).toString(QStringLiteral("dd/MM/yyyy"));
}

// The whole output is compared, so column widths, order and rounding are all pinned. Within a day
// the later hour comes first (10:00 before 08:00). The percentage is LIDOS over APARELHOS, not
// over ALUNOS: 2 of 4 gives 50%, 1 of 3 gives 33%, and the row with 2 students and no device shows
// 0% instead of dividing by zero.
TEST_F(HeadlessRun, ReadingsListTheLastDaysAnnouncementsNewestFirst)
{
    support::leiturasDaEscola(dbs);
    EXPECT_EQ(run({QStringLiteral("--leituras")}), 0) << err.toStdString();
    EXPECT_EQ(err, QString());
    // A long text is expected cut to 60 characters, the last of them the ellipsis.
    const QString xs = QString(59, QLatin1Char('X')) + QStringLiteral("…");
    // The arg() call binds to the title alone, before the rows are joined on, so the percent signs
    // in the rows never pass through it.
    EXPECT_EQ(out, QStringLiteral("Comunicados dos últimos 30 dia(s) no banco %1, o mais recente primeiro:\n")
                           .arg(dbs.localSettings().database)
                       + QStringLiteral("DATA        HORA   ALUNOS  APARELHOS  LIDOS     %  A ENVIAR  COMUNICADO\n")
                       + day(0) + QStringLiteral("  10:00       1          1      1  100%         0  reunião de pais\n")
                       + day(0) + QStringLiteral("  08:00       4          4      2   50%         1  Reunião de pais\n")
                       + day(1)
                       + QStringLiteral("  15:00       2          0      0    0%         2  Passeio ao museu: traga a"
                                        " autorização d'Ana \\ assinada\n")
                       + day(3) + QStringLiteral("  07:00       2          2      1   50%         0  Reunião de pais\n")
                       + day(20) + QStringLiteral("  09:30       1          1      0    0%         0  ") + xs + '\n'
                       + day(20) + QStringLiteral("  09:00       3          3      1   33%         0  ") + xs + '\n');

    // Further back when asked; an announcement before the days whose reads
    // are still asked for says so.
    EXPECT_EQ(run({QStringLiteral("--leituras"), QStringLiteral("--dias"), QStringLiteral("60")}), 0);
    // The asterisk takes one blank of the padding, so the columns after it stay aligned. The note
    // still says 30 days though 60 were asked for: the days listed and the days whose reads are
    // fetched are separate limits.
    EXPECT_TRUE(out.endsWith(day(40)
                             + QStringLiteral("  11:00       1          1      0   0%*         0  Prova de"
                                              " matemática\n")
                             + QStringLiteral("* comunicado de antes dos últimos 30 dia(s): as leituras dele não são"
                                              " mais buscadas na nuvem, e quem aparece sem ler pode ter lido"
                                              " depois\n")))
        << out.toStdString();
    // This row has no reads either, but at 20 days it is inside the 30: the mark depends on the
    // announcement's age, not on its count.
    EXPECT_FALSE(out.contains(day(20) + QStringLiteral("  09:30       1          1      0   0%*")))
        << out.toStdString();
}

// An empty window is a success: exit code 0, with the title still printed above the line that says
// so.
TEST_F(HeadlessRun, ReadingsWithoutAnnouncementsSayNothingWasSent)
{
    EXPECT_EQ(run({QStringLiteral("--leituras"), QStringLiteral("--dias=1")}), 0) << err.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("o mais recente primeiro:\n  nenhum comunicado nesses dias\n")))
        << out.toStdString();
}

// Three endings told apart by exit code: 4 when the local bank cannot be reached, 1 when the query
// fails, 2 when the command line is refused.
TEST_F(HeadlessRun, ReadingsEndLikeTheHistoryWhenTheyCannotBeRead)
{
    configure([](db::ConnectionSettings& local, db::ConnectionSettings&) { local.port = 1; });
    EXPECT_EQ(run({QStringLiteral("--leituras")}), 4);
    // Not even the title may be printed before the connection is made.
    EXPECT_EQ(out, QString());

    // Puts the working settings back, so the next failure comes from the dropped table and not
    // from the port.
    configure();
    dbs.local(QStringLiteral("drop table cadcomunicado"));
    EXPECT_EQ(run({QStringLiteral("--leituras")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Os comunicados (tabela cadcomunicado do banco %1) não puderam ser lidos: ")
                                 .arg(dbs.localSettings().database)))
        << err.toStdString();

    // The table is still missing here, so a 2 instead of a 1 shows that the options are checked
    // before anything is read.
    EXPECT_EQ(run({QStringLiteral("--leituras"), QStringLiteral("--dias"), QStringLiteral("0")}), 2);
    EXPECT_TRUE(err.startsWith(QStringLiteral("--dias deve ser um número entre 1 e 3650: 0\n"))) << err.toStdString();
}

TEST_F(HeadlessRun, ReadingsSumTheDaysByClassAndWriteWhoHasNotReadToACsv)
{
    // Comes before any row is written; the skip leaves the test body at once.
    if (!support::leitoresDasListas())
        GTEST_SKIP() << "no python3 nor pdftotext to read the lists back with here";
    support::lembretesDaEscola(dbs);
    // The directory is deleted with this object, so it has to outlive the reading of the CSV
    // below.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nao-leram.csv"));
    EXPECT_EQ(run({QStringLiteral("--leituras"), QStringLiteral("--csv"), arquivo}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nPor turma (%1), cada aparelho uma vez por comunicado:\n"
                                            "  TURMA                     ALUNOS  RESPONSÁVEIS  LIDOS     %\n"
                                            "  1º ANO A                       2             4      2   50%\n"
                                            "  2º ANO B                       2             2      1   50%\n")
                                 .arg(QDate::currentDate().year())))
        << out.toStdString();
    // This count cannot be worked out from the class table, where 6 less 3 read leaves 3; it
    // matches the rows of the CSV.
    EXPECT_TRUE(out.endsWith(QStringLiteral("\n4 responsável(is) que não leu(ram), em %1\n").arg(arquivo)))
        << out.toStdString();
    const std::vector<QStringList> linhas = support::csvLido(arquivo);
    // The header and the 4 rows announced on the console. An assertion that stops the test, since
    // the rows are indexed next.
    ASSERT_EQ(linhas.size(), 5u);
    EXPECT_EQ(linhas[0],
              (QStringList{"DATA", "COMUNICADO", "ALUNO", "TURMA", "RESPONSÁVEL", "TELEFONE", "IMEI", "SITUAÇÃO"}));
    EXPECT_EQ(linhas[4], (QStringList{day(3), "Passeio", "ANA", "1º ANO A", "PAI", "(11) 99999-1111", "351111",
                                      QStringLiteral("NÃO LEU")}));

    // A file that cannot be written ends the run as a failed job.
    EXPECT_EQ(run({QStringLiteral("--leituras"), QStringLiteral("--csv=/nao/existe/lista.csv")}), 1);
    // The missing directory is not created on the way: the message names the path as it was given.
    EXPECT_TRUE(err.contains(QStringLiteral("Não foi possível gravar /nao/existe/lista.csv"))) << err.toStdString();
}

} // namespace
