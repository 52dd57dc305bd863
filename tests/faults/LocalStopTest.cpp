// The local server stops while the window is open: the action fails while it
// is down and works once it is back, without a new window.

#include "FaultSupport.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace {

using namespace faults;

// Runs one of three window actions with the line to the local server stopped, then again with the
// line restored, in the same window. The fixture sends the window's local sessions through a proxy
// and loads a small school. The test opens the window and makes a selection before the stop. It
// then expects the action to end in an error within the time bound with nothing written, and the
// repeat to succeed with its rows checked in the databases.
enum class LocalAction { Selection, Grades, Queueing };

struct LocalStop {
    const char* name;
    LocalAction action;
};

void PrintTo(const LocalStop& c, std::ostream* out)
{
    *out << c.name;
}

class FaultLocalStop : public FaultTest, public testing::WithParamInterface<LocalStop> {
protected:
    FaultLocalStop()
    {
        // The window goes through the proxy, while dbs keeps its own settings, so the test can
        // still read the tables during the stop.
        settings.local.port = localLine.port();
        loadSchool(dbs, 3, 2);
    }
    // Does the action; true when it did what it should.
    bool act(LocalAction action, const QString& name)
    {
        switch (action) {
        case LocalAction::Selection:
            return select(name) == 1;
        case LocalAction::Grades:
            publish();
            return dialogs.shown.last() == QStringLiteral("inform|Atenção|Processo concluído com sucesso");
        case LocalAction::Queueing: {
            const qsizetype before = dialogs.shown.size();
            janela().escreverMensagem(QStringLiteral("Aviso para ") + name);
            dialogs.answer(true);
            janela().enviarMensagem();
            // Success adds just the confirmation answered above; an error after it would make
            // before + 2, hence false.
            return dialogs.shown.size() == before + 1;
        }
        }
        // Reached only by a value outside the enumeration.
        return false;
    }
};

TEST_P(FaultLocalStop, FailsWhileItIsDownAndWorksOnceItIsBackWithoutANewWindow)
{
    const LocalAction action = GetParam().action;
    open();
    ASSERT_EQ(dialogs.shown, QStringList());
    ASSERT_EQ(select(QStringLiteral("ÁVILA 2")), 1);
    stop(localLine);

    const auto started = Clock::now();
    EXPECT_FALSE(act(action, QStringLiteral("ÁVILA 3")));
    EXPECT_LT(Clock::now() - started, bound);
    EXPECT_TRUE(anError(dialogs.shown, dialogs.shown.size() - 1));
    // The two grades are those already in the cloud; a full publication would leave 3 students x 2
    // subjects = 6.
    EXPECT_EQ(schoolGrades(), 2);
    EXPECT_EQ(count(dbs.localRows(QStringLiteral("select count(*) from cadcomunicado"))), 0);
    EXPECT_FALSE(window->jobRunning());

    restart(localLine);
    // Boxes from here on belong to the second attempt, so the outage's error is not counted
    // against it.
    const qsizetype boxes = dialogs.shown.size();
    // The list the fault emptied is built again first, as the operator
    // would before queueing.
    EXPECT_EQ(select(QStringLiteral("ÁVILA")), 3);
    EXPECT_TRUE(act(action, QStringLiteral("ÁVILA 3"))) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.shown.mid(boxes).filter(QStringLiteral("error|")), QStringList());
    switch (action) {
    case LocalAction::Selection:
        ASSERT_TRUE(janela().alunos().active());
        // A count of one does not say which student was found; the code does.
        EXPECT_EQ(janela().alunos().fieldByName(QStringLiteral("codcli")).asString(), QStringLiteral("3"));
        break;
    case LocalAction::Grades:
        EXPECT_EQ(schoolGrades(), 6);
        break;
    case LocalAction::Queueing:
        // The name went only into the message text: the recipients are the three students just
        // selected.
        EXPECT_EQ(dbs.localRows(QStringLiteral("select CodCli, IMEI, Enviado from cadcomunicado order by CodCli")),
                  (QStringList{QStringLiteral("1|35000001|S"), QStringLiteral("2|35000002|S"),
                               QStringLiteral("3|35000003|S")}));
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 3);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultActions, FaultLocalStop,
                         testing::Values(LocalStop{"studentSelection", LocalAction::Selection},
                                         LocalStop{"gradePublication", LocalAction::Grades},
                                         LocalStop{"announcementQueueing", LocalAction::Queueing}),
                         support::CaseName());

} // namespace
