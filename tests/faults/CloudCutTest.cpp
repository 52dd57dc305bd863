// The cloud stops in the middle of a job: the announcement upload and the
// device search (the grade publication's cuts are among the failures of
// GradesAllOrNothingTest). The operator is told, nothing is lost, and the
// next run after the cut leaves what a run without it leaves.

#include "FaultSupport.h"

#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstddef>

namespace {

using namespace faults;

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
    window->conexaoRemota().connect();
    if (c.refuseNew)
        stop(cloudLine, c.bytes);
    else
        cloudLine.cutAfter(c.bytes);

    const auto started = Clock::now();
    janela().enviarComunicadosPendentes();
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
    janela().enviarComunicadosPendentes();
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
    EXPECT_FALSE(janela().listaDeAparelhos().active());
    EXPECT_EQ(janela().modeloDosAparelhos().rowCount(), 0);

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
