// The student list of the "COMUNICADOS" tab.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "announcements/SelecaoAlunos.h"
#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

using support::WindowFixture;

// WindowFixture brings the databases, the window and the record of the messages shown; this class
// adds the pupils and the ways to work the class list.
class SelecaoTest : public testing::Test, public WindowFixture {
protected:
    // The rows go in before open(), since the window builds its first list as it opens.
    SelecaoTest()
    {
        year = QDate::currentDate().year();
        // The rows hold the odd cases on purpose: MARIANA in two classes, BRUNO also in a class 99
        // that does not exist, ANTIGO enrolled only last year, and a class with nobody. The
        // percent sign in ZÉ 100% is followed by a quote and not a digit, so arg leaves it alone.
        dbs.local(QStringLiteral(
                      "insert into cadturmas values (1, '5º ANO B', 'VESPERTINO', %1), (2, '1º ANO A', 'MATUTINO', %1),"
                      " (3, 'SEM MATRICULAS', 'NOTURNO', %1);"
                      "insert into cadcliente (codcli, cliente) values (10, 'BRUNO LIMA'), (11, 'ANA D''ÁVILA'),"
                      " (12, 'CARLA MARIA'), (13, 'MARIANA'), (14, 'ZÉ 100%'), (15, 'ANTIGO');"
                      "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values"
                      " (10, %1, 1, 2), (12, %1, 1, 1), (11, %1, 2, 1), (13, %1, 2, 2), (14, %1, 2, 3),"
                      " (13, %1, 1, 3), (15, %2, 1, 4), (10, %1, 99, 5)")
                      .arg(year)
                      .arg(year - 1));
        open();
    }
    // Walks the window's own query, so it tells what the grid has at that moment. The query is
    // left at its end.
    QStringList listed()
    {
        QStringList names;
        db::Query& alunos = janela().alunos();
        for (alunos.first(); !alunos.eof(); alunos.next())
            names << alunos.fieldByName(QStringLiteral("cliente")).asString();
        return names;
    }
    // The list is opened and closed around the choice because it is the closing that rebuilds the
    // students. What that queues runs in processEvents, so the new list is ready on return.
    void pickClass(const QString& name)
    {
        QComboBox& turmas = janela().caixaDasTurmas();
        turmas.showPopup();
        turmas.setCurrentIndex(turmas.findText(name));
        turmas.hidePopup();
        QCoreApplication::processEvents();
    }
    // The window on screen with the "COMUNICADOS" tab showing.
    void showComunicados()
    {
        window->show();
        janela().escolherAba(QStringLiteral("COMUNICADOS"));
        settle();
    }
    // Lets what the window queued for later run: the tray's hiding after a
    // minimise, a close-up told after the list has gone.
    static void settle()
    {
        // More than one round, as an event handled in one may queue another.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    int year = 0;
};

TEST_F(SelecaoTest, AllClassesAreOrderedByClassThenName)
{
    // Opening the window raised no message, so the list below is not what a failure left.
    EXPECT_EQ(dialogs.shown, QStringList());
    // A student enrolled in two classes is listed twice; an enrolment whose
    // class does not exist, or of another year, is not.
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("ANA D'ÁVILA"), QStringLiteral("MARIANA"), QStringLiteral("ZÉ 100%"),
                           QStringLiteral("BRUNO LIMA"), QStringLiteral("CARLA MARIA"), QStringLiteral("MARIANA")}));
    // Of the 8 enrolments, the one in class 99 and the one of last year fall out. The count has at
    // least two digits.
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 06"));
    EXPECT_EQ(janela().modeloDosAlunos().columnCount(), 20);
    EXPECT_EQ(janela().modeloDosAlunos().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("numchamada"));
}

TEST_F(SelecaoTest, OneClassIsOrderedByRollCall)
{
    pickClass(QStringLiteral("5º ANO B"));
    // By numchamada: CARLA is 1, BRUNO 2 and MARIANA 3. By name BRUNO would come first, as he does
    // when all the classes are listed.
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("CARLA MARIA"), QStringLiteral("BRUNO LIMA"), QStringLiteral("MARIANA")}));
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 03"));

    // An empty class still replaces the list and brings the count down to 00, so nothing of the
    // class before it remains.
    pickClass(QStringLiteral("SEM MATRICULAS"));
    EXPECT_EQ(listed(), QStringList());
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 00"));
}

TEST_F(SelecaoTest, ClosingTheListWithoutPickingStillRebuildsIt)
{
    // Changed behind the window's back: the new name can appear only if the query runs again.
    dbs.local(QStringLiteral("update cadcliente set cliente = 'BEATRIZ' where codcli = 13"));
    janela().caixaDasTurmas().showPopup();
    janela().caixaDasTurmas().hidePopup();
    QCoreApplication::processEvents();
    EXPECT_TRUE(listed().contains(QStringLiteral("BEATRIZ")));
}

// Something done to the window, named.
struct WindowCase {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*act)(support::Janela&);
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

// The ways the operator closes the class list: each rebuilds the student
// list, whether or not an entry was picked.
class ClosingTheClassList : public SelecaoTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(ClosingTheClassList, RebuildsTheStudentList)
{
    showComunicados();
    dbs.local(QStringLiteral("update cadcliente set cliente = 'BEATRIZ' where codcli = 13"));
    janela().caixaDasTurmas().showPopup();
    // The list must really be open, or there would be no closing to test.
    ASSERT_TRUE(janela().caixaDasTurmas().view()->isVisible());
    // A named object, because act takes a reference it may change.
    support::Janela aberta = janela();
    GetParam().act(aberta);
    settle();
    EXPECT_FALSE(janela().caixaDasTurmas().view()->isVisible());
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_TRUE(listed().contains(QStringLiteral("BEATRIZ")));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingTheClassList,
    testing::Values(WindowCase{"pickingAnEntry",
                               [](support::Janela& janela) {
                                   // Down moves to the next entry and Return takes it, so the list
                                   // narrows to one class. BEATRIZ is still found, as that student
                                   // is enrolled in both classes that have pupils.
                                   QTest::keyClick(janela.caixaDasTurmas().view(), Qt::Key_Down);
                                   QTest::keyClick(janela.caixaDasTurmas().view(), Qt::Key_Return);
                               }},
                    WindowCase{"escape",
                               [](support::Janela& janela) {
                                   QTest::keyClick(janela.caixaDasTurmas().view(), Qt::Key_Escape);
                               }},
                    WindowCase{"clickingOutside",
                               [](support::Janela& janela) {
                                   // An open popup receives the mouse wherever it is pressed, so
                                   // the click goes to the popup's window, with a point of Label4
                                   // turned into the popup's coordinates, where it falls outside.
                                   QWidget* popup = janela.caixaDasTurmas().view()->window();
                                   QTest::mouseClick(popup, Qt::LeftButton, {},
                                                     popup->mapFromGlobal(
                                                         janela.controle<QLabel>("Label4").mapToGlobal(QPoint(2, 2))));
                               }}),
    support::CaseName());

// The box is hidden with the window or its tab, and its list was never
// opened: nothing was closed, so the student list is left alone.
class HidingTheClassList : public SelecaoTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(HidingTheClassList, SendsNoStatement)
{
    // Before the counting starts, so that statements sent by showing the window or its tab are not
    // counted.
    showComunicados();
    // Reading the counter costs statements too, and two readings in a row tell how many. If they
    // give 100 and 101, asking costs 1, and a later pair must also differ by 1; a rebuilt list
    // would make the difference larger.
    const long long first = localQuestions();
    const long long asking = localQuestions() - first;

    const long long before = localQuestions();
    support::Janela aberta = janela();
    GetParam().act(aberta);
    settle();
    EXPECT_EQ(localQuestions() - before, asking);
    EXPECT_EQ(dialogs.shown, QStringList());
}

// Three ways for the box to leave the screen with its list closed: its tab changes, or the whole
// window is minimised or hidden.
INSTANTIATE_TEST_SUITE_P(
    Ways, HidingTheClassList,
    testing::Values(
        WindowCase{"anotherTab", [](support::Janela& janela) { janela.escolherAba(QStringLiteral("CADASTROS")); }},
        WindowCase{"minimised",
                   [](support::Janela& janela) { janela.formulario().setWindowState(Qt::WindowMinimized); }},
        WindowCase{"hidden", [](support::Janela& janela) { janela.formulario().hide(); }}),
    support::CaseName());

// Closing the window disconnects the local database; nothing may connect it
// again afterwards, not even a list that was open when the window closed.
struct ClosingCase {
    const char* name;
    // Whether the class list is still open when the window closes.
    bool listOpen;
};

void PrintTo(const ClosingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosingTheWindow : public SelecaoTest, public testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingTheWindow, LeavesTheLocalDatabaseDisconnected)
{
    showComunicados();
    if (GetParam().listOpen)
        janela().caixaDasTurmas().showPopup();
    window->close();
    // The closing of an open list is told only after the window has closed, and a rebuild at that
    // point would connect again. Checking before these events run would miss it.
    settle();
    EXPECT_FALSE(window->conexaoLocal().connected());
    EXPECT_EQ(dialogs.shown, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Lists, ClosingTheWindow,
                         testing::Values(ClosingCase{"listClosed", false}, ClosingCase{"listOpen", true}),
                         support::CaseName());

TEST_F(SelecaoTest, TheNameNarrowsTheListAsItIsTyped)
{
    // Typed key by key into the field, as an operator would. The match ignores case and is found
    // anywhere in the name, so CARLA MARIA is there, and the order by class stays.
    QTest::keyClicks(&janela().campoDoAluno(), QStringLiteral("mari"));
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("MARIANA"), QStringLiteral("CARLA MARIA"), QStringLiteral("MARIANA")}));
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 03"));
}

struct NameCase {
    const char* name;
    const char* typed;
    const char* found; // the names listed, joined by "|"
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypedNames : public SelecaoTest, public testing::WithParamInterface<NameCase> {};

TEST_P(TypedNames, AreMatchedAsALikePattern)
{
    // Given straight to the filter, without the keyboard.
    janela().filtrarAlunos(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(listed().join(QLatin1Char('|')), QString::fromUtf8(GetParam().found));
}

// What is typed keeps the meaning it has in LIKE. A%A needs two letters A with anything between
// them, so BRUNO LIMA, with one, is out; the underscore in B_UNO stands for the R; and 0\% looks
// for a real percent sign. The apostrophe is part of the name sought, so the text with "or 1=1" is
// just a name nobody has.
INSTANTIATE_TEST_SUITE_P(Names, TypedNames,
                         testing::Values(NameCase{"apostrophe", "D'ÁV", "ANA D'ÁVILA"},
                                         NameCase{"percentIsAWildcard", "A%A",
                                                  "ANA D'ÁVILA|MARIANA|CARLA MARIA|MARIANA"},
                                         NameCase{"underscoreIsAWildcard", "B_UNO", "BRUNO LIMA"},
                                         NameCase{"backslashMakesAWildcardLiteral", "0\\%", "ZÉ 100%"},
                                         NameCase{"injection", "' or 1=1 -- ", ""}),
                         support::CaseName());

TEST_F(SelecaoTest, ANullNameIsNeverListed)
{
    // The column has to accept nulls before one can be stored in it.
    dbs.local(QStringLiteral("alter table cadcliente modify cliente varchar(100) null;"
                             "update cadcliente set cliente = NULL where codcli = 13"));
    // An empty filter lets every name through, but a null matches no pattern, not even that one.
    // Both entries of student 13 go, leaving 4 of the 6.
    janela().filtrarAlunos(QString());
    // Once more the way the window itself does it, with the name field empty.
    window->Edit2Change();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("ANA D'ÁVILA"), QStringLiteral("ZÉ 100%"),
                                     QStringLiteral("BRUNO LIMA"), QStringLiteral("CARLA MARIA")}));
}

TEST_F(SelecaoTest, TheYearIsReadFromTheHeaderWhenTheListIsBuilt)
{
    // The list is then rebuilt through Edit2Change, which must read the year again. ANTIGO's class
    // belongs to the current year, so it is the year of the enrolment that decides.
    janela().escolherAnoLetivo(year - 1);
    window->Edit2Change();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("ANTIGO")});
}

TEST_F(SelecaoTest, AFailureLeavesTheGridEmptyAndTheCountAsItWas)
{
    // The query of the list reads this table, so the next rebuild fails on the server.
    dbs.local(QStringLiteral("drop table cadturmas"));
    janela().filtrarAlunos(QStringLiteral("A"));
    // Fatal, since the first message is read next; there must be one message and no more.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|peraluz|Table "))) << dialogs.shown[0].toStdString();
    EXPECT_FALSE(janela().alunos().active());
    EXPECT_EQ(janela().modeloDosAlunos().rowCount(), 0);
    // The count still says 06, from when the window opened, though the grid is empty: it changes
    // only when a list was built.
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 06"));
}

} // namespace
