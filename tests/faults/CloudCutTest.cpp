// The cloud stops in the middle of a job: the grade publication, the
// announcement upload and the device search. The operator is told, nothing is
// lost, and the next run after the cut leaves what a run without it leaves.

#include "FaultSupport.h"

#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>

#include <cstddef>

namespace {

using namespace faults;

// Where the cloud stops, in bytes sent to it after the session opened. A
// grade statement of 1000 rows of this school is about 240 KB; the
// statements that open the transaction and delete come to about 120 bytes.
struct GradeCut {
    const char* name;
    std::size_t bytes;
    // Whether the cloud stays away; if not, the line drops every session
    // after that many bytes and lets the next one in.
    bool refuseNew;
};

void PrintTo(const GradeCut& c, std::ostream* out)
{
    *out << c.name;
}

class FaultGradesCut : public FaultTest, public testing::WithParamInterface<GradeCut> {};

TEST_P(FaultGradesCut, IsAnErrorThatLeavesTheEarlierRowsAndTheNextRunLeavesWhatARunWithoutTheCutLeaves)
{
    const GradeCut& c = GetParam();
    const int students = 150, subjects = 20; // 3000 rows: three statements
    const QStringList expected = gradesOfARunWithoutFaults(students, subjects);
    ASSERT_EQ(expected.size(), 1 + students * subjects);
    loadSchool(dbs, students, subjects);
    const QStringList earlier = cloudGrades(dbs);
    open();
    window->ConexaoRemota.connect();
    if (c.refuseNew)
        stop(cloudLine, c.bytes);
    else
        cloudLine.cutAfter(c.bytes);

    const auto started = Clock::now();
    publish();
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, 1));
    EXPECT_TRUE(dialogs.shown[1].endsWith(QStringLiteral(" Nenhuma nota foi alterada na nuvem.")))
        << dialogs.shown[1].toStdString();
    // A lost line is not the cloud refusing rows.
    EXPECT_EQ(window->Memo2->toPlainText(), QString());
    // The publication was one transaction: the cloud holds what it held.
    EXPECT_TRUE(sameRows(cloudGrades(dbs), earlier));

    // The window still works while the cloud is away.
    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(select(QStringLiteral("ÁVILA 7")),
              count(dbs.localRows(QStringLiteral("select count(*) from cadcliente where cliente like '%ÁVILA 7%'"))));
    EXPECT_EQ(dialogs.shown.size(), 2);

    restart(cloudLine);
    publish();
    EXPECT_EQ(dialogs.shown.size(), 4);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
    EXPECT_EQ(window->Memo2->toPlainText(), QString());
    EXPECT_TRUE(sameRows(sorted(cloudGrades(dbs)), sorted(expected)));
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultGradesCut,
                         testing::Values(GradeCut{"inTheDelete", 100, true}, GradeCut{"inTheFirstInsert", 2'000, true},
                                         GradeCut{"inTheSecondInsert", 300'000, true},
                                         GradeCut{"inTheSecondInsertOnALineThatComesBack", 300'000, false}),
                         support::CaseName());

// Where the cloud stops during an upload of 2600 announcements, in batches
// of 500 (about 70 KB each; a row on its own takes about 300 bytes).
struct AnnouncementCut {
    const char* name;
    std::size_t bytes;
    bool refuseNew;
    // -1: the line comes back as for the grades, and the rows of the batch
    // cut go row by row on a new session until that one drops too.
    int sentBeforeTheCut;
};

void PrintTo(const AnnouncementCut& c, std::ostream* out)
{
    *out << c.name;
}

class FaultAnnouncementsCut : public FaultTest, public testing::WithParamInterface<AnnouncementCut> {};

TEST_P(FaultAnnouncementsCut, LosesNoneAndMarksNoneThatIsNotInTheCloud)
{
    const AnnouncementCut& c = GetParam();
    const int queued = 2600;
    loadSchool(dbs, 3, 1);
    queueAnnouncements(dbs, queued);
    open();
    window->ConexaoRemota.connect();
    if (c.refuseNew)
        stop(cloudLine, c.bytes);
    else
        cloudLine.cutAfter(c.bytes);

    const auto started = Clock::now();
    window->guarded([this] {
        const TfrmCadAparelho::Job job(*window);
        window->EnviarMensagens();
    });
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, 0));
    // The box tells what happened to the line, not what it did to a query.
    EXPECT_FALSE(dialogs.shown[0].contains(QStringLiteral("closed dataset"))) << dialogs.shown[0].toStdString();
    EXPECT_EQ(sentButNotInTheCloud(), 0);
    EXPECT_LT(sent(), queued);
    if (c.sentBeforeTheCut >= 0) {
        EXPECT_EQ(sent(), c.sentBeforeTheCut);
    }

    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(select(QStringLiteral("ALUNO")), 3);
    EXPECT_EQ(dialogs.shown.size(), 1);

    restart(cloudLine);
    window->guarded([this] {
        const TfrmCadAparelho::Job job(*window);
        window->EnviarMensagens();
    });
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sent(), queued);
    EXPECT_EQ(neverInTheCloud(), 0);
    EXPECT_EQ(count(
                  dbs.cloudRows(QStringLiteral("select count(distinct Comunicado, IMEI, CodCli) from cadcomunicado"))),
              queued);
}

INSTANTIATE_TEST_SUITE_P(FaultPoints, FaultAnnouncementsCut,
                         testing::Values(AnnouncementCut{"inTheFirstBatch", 2'000, true, 0},
                                         AnnouncementCut{"inTheThirdBatch", 180'000, true, 1000},
                                         AnnouncementCut{"inTheSecondBatchOnALineThatComesBack", 100'000, false, -1}),
                         support::CaseName());

// The device search when the cloud stops: before the program ever reached
// it, between two searches, and in the middle of the search's statement.
struct SearchCut {
    const char* name;
    bool searchedBefore;
    std::size_t bytes;
};

void PrintTo(const SearchCut& c, std::ostream* out)
{
    *out << c.name;
}

class FaultSearchCut : public FaultTest, public testing::WithParamInterface<SearchCut> {};

TEST_P(FaultSearchCut, IsAnErrorWithAnEmptyListAndTheSearchWorksOnceTheCloudIsBack)
{
    const SearchCut& c = GetParam();
    loadSchool(dbs, 3, 1);
    registerDevices(dbs, 12);
    const QStringList expected = dbs.cloudRows(
        QStringLiteral("select codaparelho from cadaparelho where responsavel like '%MAE 1%' order by responsavel"));
    ASSERT_EQ(expected.size(), 4);
    open();
    if (c.searchedBefore) {
        search(QString());
        ASSERT_EQ(listed().size(), 12);
    }
    stop(cloudLine, c.bytes);

    const auto started = Clock::now();
    search(QStringLiteral("MAE 1"));
    EXPECT_LT(Clock::now() - started, bound);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_FALSE(window->qryLista.active());
    EXPECT_EQ(window->DataSource1->rowCount(), 0);

    EXPECT_EQ(select(QStringLiteral("ALUNO")), 3);
    EXPECT_EQ(dialogs.shown.size(), 1);

    restart(cloudLine);
    search(QStringLiteral("MAE 1"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(listed(), expected);
}

INSTANTIATE_TEST_SUITE_P(FaultMoments, FaultSearchCut,
                         testing::Values(SearchCut{"beforeTheFirstSearch", false, 0},
                                         SearchCut{"betweenTwoSearches", true, 0},
                                         SearchCut{"inTheMiddleOfTheStatement", true, 40}),
                         support::CaseName());

} // namespace
