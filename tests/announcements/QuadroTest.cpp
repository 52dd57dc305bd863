// Who read the announcements, from the school's own rows: one line per
// announcement and, for one, its students, unread first.

#include "LeiturasDaEscola.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/Quadro.h"
#include "db/Connection.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

using announcements::LeituraDoAluno;
using announcements::LinhaDoQuadro;

// "dd/MM HH:mm|students/reached/read/pending|percent|text", the text cut to
// 20 characters.
QString descrito(const LinhaDoQuadro& linha)
{
    // The text is filled in last, so nothing in it is taken for a place marker, and cut to 20
    // characters to keep the expected lines short.
    return QStringLiteral("%1 %2|%3/%4/%5/%6|%7|%8")
        .arg(linha.data.toString(QStringLiteral("dd/MM")), linha.hora.toString(QStringLiteral("HH:mm:ss")))
        .arg(linha.alunos)
        .arg(linha.aparelhos)
        .arg(linha.lidos)
        .arg(linha.pendentes)
        .arg(linha.percentual())
        .arg(linha.texto.left(20));
}

// One text per line, in the order received, so a failed comparison shows both the values and the
// order.
QStringList descritas(const std::vector<LinhaDoQuadro>& linhas)
{
    QStringList texto;
    for (const LinhaDoQuadro& linha : linhas)
        texto << descrito(linha);
    return texto;
}

// "student|guardian|IMEI|sent|read on HH:mm".
QStringList descritas(const std::vector<LeituraDoAluno>& alunos)
{
    QStringList texto;
    for (const LeituraDoAluno& aluno : alunos) {
        // A student without a name is shown by code in parentheses, as in "(14)", and one who has
        // not read gets a dash where the day and hour would be.
        texto << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(aluno.aluno.isEmpty() ? QStringLiteral("(") + aluno.codcli + QLatin1Char(')') : aluno.aluno,
                          aluno.responsavel, aluno.imei, aluno.enviado ? QStringLiteral("S") : QStringLiteral("N"),
                          aluno.lido() ? aluno.lidoEm.toString(QStringLiteral("dd/MM "))
                                             + aluno.hora.toString(QStringLiteral("HH:mm"))
                                       : QStringLiteral("-"));
    }
    return texto;
}

// Day and month counted back from today, because the expected dates move with the day the test
// runs.
QString diaAtras(int dias)
{
    return QDate::currentDate().addDays(-dias).toString(QStringLiteral("dd/MM"));
}

// Each test has its own database with the school's rows, filled before local takes its settings
// and connects.
class Quadro : public testing::Test {
protected:
    Quadro()
    {
        support::leiturasDaEscola(dbs);
        local.settings() = dbs.localSettings();
        local.connect();
    }

    support::TestDatabases dbs;
    db::Connection local{QStringLiteral("ConexaoLocal")};
};

// What the cut to 20 characters leaves of the two long texts, which therefore look the same in the
// expected lines.
const QString longo1 = QString(20, QLatin1Char('X'));

TEST_F(Quadro, OneLinePerTextAndDateNewestFirstWithWhoWasReachedAndWhoRead)
{
    // Run as a strict server would: every selected value aggregated or grouped.
    local.execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"));
    // By day and then by hour, both from the latest. The second line adds up as 4 students, ANA,
    // BRUNO, CAIO and one without a name. ANA has two devices and CAIO's row is pending, which
    // makes 4 devices reached and 1 to send; two of those 4 read, hence 50%.
    const QStringList esperadas{
        // A text that differs from the next only in case is an announcement of its own.
        diaAtras(0) + QStringLiteral(" 10:00:00|1/1/1/0|100|reunião de pais"),
        // Pending rows count as students, not as devices reached.
        diaAtras(0) + QStringLiteral(" 08:00:05|4/4/2/1|50|Reunião de pais"),
        // Nothing reached yet: 0%.
        diaAtras(1) + QStringLiteral(" 15:00:00|2/0/0/2|0|Passeio ao museu: tr"),
        // The same text on another day is another announcement.
        diaAtras(3) + QStringLiteral(" 07:00:00|2/2/1/0|50|Reunião de pais"),
        // Texts longer than the server's sort length, which differ only at
        // their end, are two; rounded down.
        diaAtras(20) + QStringLiteral(" 09:30:00|1/1/0/0|0|") + longo1,
        diaAtras(20) + QStringLiteral(" 09:00:00|3/3/1/0|33|") + longo1,
    };
    // Without a number of days the board reaches the announcements of 20 days ago but not that of
    // 40 days ago.
    const std::vector<LinhaDoQuadro> linhas = announcements::quadroDeLeituras(local);
    EXPECT_EQ(descritas(linhas), esperadas);
    // Fatal, because the lines are picked by position below.
    ASSERT_EQ(linhas.size(), 6u);
    // The full text tells which of the two long ones came first, something the shortened lines
    // can't show.
    EXPECT_EQ(linhas[4].texto, QString(1100, QLatin1Char('X')) + QLatin1Char('2'));
    // An apostrophe and a backslash come back just as they were stored.
    EXPECT_EQ(linhas[2].texto, QStringLiteral("Passeio ao museu: traga a autorização d'Ana \\ assinada"));

    // Further back when asked; today alone with one day.
    EXPECT_EQ(descritas(announcements::quadroDeLeituras(local, 60)).value(6),
              diaAtras(40) + QStringLiteral(" 11:00:00|1/1/0/0|0|Prova de matemática"));
    // Today counts as the first day, so one day gives the two announcements of today.
    EXPECT_EQ(announcements::quadroDeLeituras(local, 1).size(), 2u);

    // Those queued before the days whose reads are still asked for say so.
    QStringList acompanhadas;
    // The third argument is how many days back reads are still asked for. With 10, the
    // announcement of 3 days ago is followed and those of 20 and 40 days ago are not, though all
    // are listed.
    for (const LinhaDoQuadro& linha : announcements::quadroDeLeituras(local, 60, 10))
        acompanhadas << linha.data.toString(QStringLiteral("dd/MM"))
                            + (linha.acompanhada ? QStringLiteral(" sim") : QStringLiteral(" não"));
    EXPECT_EQ(acompanhadas, (QStringList{diaAtras(0) + QStringLiteral(" sim"), diaAtras(0) + QStringLiteral(" sim"),
                                         diaAtras(1) + QStringLiteral(" sim"), diaAtras(3) + QStringLiteral(" sim"),
                                         diaAtras(20) + QStringLiteral(" não"), diaAtras(20) + QStringLiteral(" não"),
                                         diaAtras(40) + QStringLiteral(" não")}));
}

TEST_F(Quadro, TheStudentsOfOneAnnouncementUnreadFirstThenByWhenTheyRead)
{
    const std::vector<LinhaDoQuadro> linhas = announcements::quadroDeLeituras(local);
    ASSERT_EQ(linhas.size(), 6u);
    // Pending rows stand among the unread. Those who read come after, by the hour: BRUNO at 08:30
    // before ANA at 09:00. ANA appears twice, once for each device, so one guardian may have read
    // and the other not.
    EXPECT_EQ(descritas(announcements::leiturasDoComunicado(local, linhas[1])),
              (QStringList{
                  QStringLiteral("ANA|MÃE|112|S|-"),
                  QStringLiteral("CAIO|RESPONSÁVEL|331|N|-"),
                  // Gone from cadcliente: the row stays, without a name.
                  QStringLiteral("(14)||441|S|-"),
                  QStringLiteral("BRUNO|MÃE|221|S|") + diaAtras(0) + QStringLiteral(" 08:30"),
                  QStringLiteral("ANA|PAI|111|S|") + diaAtras(0) + QStringLiteral(" 09:00"),
              }));
    // Only the rows of that text, byte for byte, on that date.
    EXPECT_EQ(descritas(announcements::leiturasDoComunicado(local, linhas[0])),
              QStringList{QStringLiteral("ANA|PAI|111|S|") + diaAtras(0) + QStringLiteral(" 10:20")});
    // Nothing was sent yet, but the guardian is already known from the device in each row.
    EXPECT_EQ(descritas(announcements::leiturasDoComunicado(local, linhas[2])),
              (QStringList{QStringLiteral("ANA|PAI|111|N|-"), QStringLiteral("BRUNO|MÃE|221|N|-")}));
    // The long texts share their first 1100 characters. Matching by a shortened text would mix
    // them and give 4 students for both, not 1 and 3.
    EXPECT_EQ(announcements::leiturasDoComunicado(local, linhas[4]).size(), 1u);
    EXPECT_EQ(announcements::leiturasDoComunicado(local, linhas[5]).size(), 3u);
}

TEST(QuadroSemBanco, TheGuardianIsTheFirstSlotWithThatVeryDevice)
{
    // The device comes first, then the slots of the father, the mother and the guardian. It is in
    // two slots here, and the earlier one wins.
    EXPECT_EQ(announcements::responsavelDoAparelho(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), {}),
              QStringLiteral("PAI"));
    EXPECT_EQ(announcements::responsavelDoAparelho(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), {}),
              QStringLiteral("MÃE"));
    EXPECT_EQ(announcements::responsavelDoAparelho(QStringLiteral("3"), {}, {}, QStringLiteral("3")),
              QStringLiteral("RESPONSÁVEL"));
    // A slot changed since the announcement went, and an empty device.
    EXPECT_EQ(announcements::responsavelDoAparelho(QStringLiteral("4"), QStringLiteral("5"), {}, {}), QString());
    // An empty device equals an empty slot, so a plain comparison would answer PAI; it has to be
    // told apart first.
    EXPECT_EQ(announcements::responsavelDoAparelho({}, {}, {}, {}), QString());
}

TEST(QuadroSemBanco, TheConsoleTableHasAHeaderAndOneLinePerAnnouncement)
{
    LinhaDoQuadro linha;
    // The line break inside the text must come out as one space, or the announcement would take up
    // two lines of the table.
    linha.texto = QStringLiteral("Reunião de pais\r\namanhã às 19h");
    linha.data = QDate(2026, 12, 14);
    linha.hora = QTime(8, 0, 5);
    linha.alunos = 12;
    linha.aparelhos = 20;
    linha.lidos = 17;
    linha.pendentes = 3;
    // A copy that differs in the text, too long for its column, and in having reached no device.
    LinhaDoQuadro longa = linha;
    longa.texto = QString(100, QLatin1Char('y'));
    longa.aparelhos = 0;
    longa.lidos = 0;
    // 17 of 20 is 85%. With no devices the percentage is 0 and nothing is divided by zero. The 100
    // letters are cut to 59 plus the ellipsis, 60 characters in all, and the seconds of the hour
    // are left out.
    EXPECT_EQ(announcements::tabelaDoQuadro({linha, longa}),
              QStringLiteral(
                  "DATA        HORA   ALUNOS  APARELHOS  LIDOS     %  A ENVIAR  COMUNICADO\n"
                  "14/12/2026  08:00      12         20     17   85%         3  Reunião de pais amanhã às 19h\n"
                  "14/12/2026  08:00      12          0      0    0%         3  ")
                  + QString(59, QLatin1Char('y')) + QStringLiteral("…\n"));
}

TEST(QuadroSemBanco, AnAnnouncementWhoseReadsAreNoLongerAskedForIsMarkedAndExplained)
{
    LinhaDoQuadro linha;
    linha.texto = QStringLiteral("Festa junina");
    linha.data = QDate(2026, 6, 20);
    linha.hora = QTime(9, 0);
    linha.alunos = 2;
    linha.aparelhos = 2;
    linha.lidos = 1;
    // Set by hand because a new line counts as followed, which is why the table of the test above
    // has neither asterisk nor note.
    linha.acompanhada = false;
    // The asterisk goes right after the percentage, 1 of 2 being 50%, and the note below the table
    // takes its number of days from the second argument.
    EXPECT_EQ(announcements::tabelaDoQuadro({linha}, 30),
              QStringLiteral("DATA        HORA   ALUNOS  APARELHOS  LIDOS     %  A ENVIAR  COMUNICADO\n"
                             "20/06/2026  09:00       2          2      1  50%*         0  Festa junina\n"
                             "* comunicado de antes dos últimos 30 dia(s): as leituras dele não são mais buscadas"
                             " na nuvem, e quem aparece sem ler pode ter lido depois\n"));
}

} // namespace
