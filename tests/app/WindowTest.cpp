// The window's controls, texts and bindings, and the tray.

#include "Eventually.h"
#include "TestPrinting.h"
#include "WindowFixture.h"

#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace {

using support::WindowFixture;

// Each test opens the real window through the fixture's open() and then reaches its controls by
// object name through the Janela that janela() gives. Whatever a test needs in place beforehand,
// such as rows in the cloud database or a missing notification area, it sets before open(). Most
// checks read the window's state straight after opening; the others drive it with key presses,
// query moves, tray presses or a change of window state and look at what follows. The tray tests
// with several press sequences run on a fixture of their own, TrayPresses, built on the same base.
class WindowTest : public testing::Test, public WindowFixture {};

TEST_F(WindowTest, HasItsFixedSizeTabsAndTexts)
{
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    EXPECT_EQ(w.size(), QSize(680, 490));
    // Equal minimum and maximum sizes are what keep Qt from letting the user resize the window;
    // the size check above would also pass for a resizable one.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    EXPECT_EQ(j.abas(), (QStringList{QStringLiteral("CADASTROS"), QStringLiteral("COMUNICADOS"),
                                     QStringLiteral("ENVIAR NOTAS"), QStringLiteral("LEITURAS")}));

    // The texts are compared by position with the list below, so a control added here needs its
    // text at the same place there: the third name, Label15, answers to 01:00:00. Comparing whole
    // lists shows all the differences in one failure.
    const QStringList texts{j.textoDe("Label2"),
                            j.textoDe("CheckBox2"),
                            j.textoDe("Label15"),
                            j.textoDe("Label7"),
                            j.textoDe("Button1"),
                            j.textoDe("Label1"),
                            j.textoDe("btnAplicarTelefones"),
                            j.textoDe("APLICARESSEIMEINOCADASTRODEALUNOS1"),
                            j.textoDe("Label3"),
                            j.textoDe("Label4"),
                            j.textoDe("Label11"),
                            j.textoDe("Label10"),
                            j.textoDe("btnEnviarMensagens"),
                            j.textoDe("Label5"),
                            j.textoDe("Button4"),
                            j.textoDe("btnEnviarNotas"),
                            j.textoDe("CheckBox1"),
                            j.textoDe("Label16")};
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("PERÍODO LETIVO"), QStringLiteral("USAR TEMPORIZADOR"),
                           QStringLiteral("01:00:00"), QStringLiteral("LICENCIADO PARA:"), QStringLiteral("PESQUISAR"),
                           QStringLiteral("DIGITE O NOME OU TELEFONE DO RESPONSÁVEL"),
                           QStringLiteral("APLICAR TELEFONES NO CADASTRO DE TODOS OS ALUNOS"),
                           QStringLiteral("APLICAR ESSE IMEI NO CADASTRO DE ALUNOS"), QStringLiteral("TURMAS"),
                           QStringLiteral("DIGITE O NOME DO ALUNO"), QStringLiteral("OPÇÕES DE ENVIO"),
                           QStringLiteral("DT.ENVIO"), QStringLiteral("ENVIAR MENSAGEM"), QStringLiteral("MENSAGEM"),
                           QStringLiteral("LIMPAR MENSAGEM"), QStringLiteral("ENVIAR NOTAS PARA A NUVEM"),
                           QStringLiteral("Encerrar o sistema ao terminar"), QStringLiteral("ERROS")}));

    EXPECT_FALSE(j.controle<QCheckBox>("CheckBox1").isChecked());
    EXPECT_FALSE(j.temporizadorMarcado());
    // The window starts on immediate sending, and the date box further down is disabled to match;
    // the second entry, DATA PROGRAMADA, is the one that has a use for a date.
    EXPECT_EQ(j.opcaoDeEnvio(), QStringLiteral("ENVIO IMEDIATO"));
    EXPECT_EQ(j.controle<QComboBox>("ComboBox1").count(), 2);
    EXPECT_EQ(j.controle<QComboBox>("ComboBox1").itemText(1), QStringLiteral("DATA PROGRAMADA"));
    EXPECT_TRUE(j.controle<QComboBox>("ComboBox1").isEditable());
    EXPECT_FALSE(j.controle<QDateEdit>("DateTimePicker1").isEnabled());
    // The interval is in milliseconds, so the timer ticks once a second when it runs; it is set
    // from the start although the timer is not yet active.
    EXPECT_EQ(j.controle<QTimer>("Timer1").interval(), 1000);
    EXPECT_FALSE(j.temporizadorAtivo());
    // Base is the palette role Qt paints behind editable text, so the same colour set on another
    // role would fail here.
    EXPECT_EQ(j.controle<QPlainTextEdit>("Memo1").palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(j.controle<QLineEdit>("Edit1").palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(j.controle<QLabel>("Label8").palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // Qt holds a null and an empty string equal, so this only asks that the label shows nothing at
    // the start.
    EXPECT_EQ(j.textoDe("Label12"), QString());
}

// Tests find the controls by these names, at whatever depth the window
// holds them: each is there, and only once.
TEST_F(WindowTest, EveryControlTestsReachIsFoundByItsNameOnce)
{
    TfrmCadAparelho& w = open();
    // The search is for QObject and not QWidget because the timer and the tray icon are not
    // widgets. A count of 0 means a control is gone or renamed, and 2 means that a lookup by name
    // could reach the wrong one; the name goes into the message because the loop shares a single
    // check.
    for (const char* name : {"Panel1",
                             "Label2",
                             "SpinEdit1",
                             "CheckBox2",
                             "Label15",
                             "ultimaExecucao",
                             "Label7",
                             "Label8",
                             "Label9",
                             "Panel2",
                             "Gauge1",
                             "PageControl1",
                             "TabSheet1",
                             "TabSheet2",
                             "TabSheet3",
                             "abaLeituras",
                             "Panel3",
                             "Button1",
                             "Label1",
                             "Edit1",
                             "btnAplicarTelefones",
                             "DBGrid1",
                             "spin",
                             "APLICARESSEIMEINOCADASTRODEALUNOS1",
                             "Panel4",
                             "Label3",
                             "DBLookupComboBox1",
                             "Label4",
                             "Edit2",
                             "Label6",
                             "Label11",
                             "ComboBox1",
                             "Label10",
                             "DateTimePicker1",
                             "btnEnviarMensagens",
                             "Gauge2",
                             "Panel5",
                             "Label5",
                             "Memo1",
                             "Button4",
                             "DBGrid2",
                             "btnEnviarNotas",
                             "CheckBox1",
                             "Label12",
                             "Label13",
                             "Label14",
                             "Label16",
                             "Memo2",
                             "tituloDasLeituras",
                             "falhaDasLeituras",
                             "gradeDosComunicados",
                             "tituloDosLeitores",
                             "gradeDosLeitores",
                             "Timer1",
                             "TrayIcon1"})
        EXPECT_EQ(w.findChildren<QObject*>(QString::fromLatin1(name)).size(), 1) << name;
    support::Janela j = janela();
    // Compares addresses, not contents: the grid's model must stand on the very query the tests
    // move, or the two could not follow each other.
    EXPECT_EQ(&j.listaDeAparelhos(), &j.modeloDosAparelhos().query());
    EXPECT_EQ(j.controle<TLookupComboBox>("DBLookupComboBox1").model()->rowCount(), j.turmas().size());
    // value(0) gives a null pointer for an empty menu, so a missing item fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(j.controle<QMenu>("spin").actions().value(0), &j.controle<QAction>("APLICARESSEIMEINOCADASTRODEALUNOS1"));
    // Edit1 exists but is a QLineEdit; asking for it as another type throws, so a wrong type in a
    // test shows at once.
    EXPECT_THROW(j.controle<QLabel>("Edit1"), std::logic_error);
}

TEST_F(WindowTest, TheDeviceGridShowsItsFourTitledColumnsBeforeAnySearch)
{
    open();
    support::Janela j = janela();
    const app::QueryTableModel& modelo = j.modeloDosAparelhos();
    const QTableView& grade = j.gradeDosAparelhos();
    QStringList titles;
    // Goes by the model's own column count, so a fifth column would lengthen the list and fail the
    // comparison, just as a missing one would.
    for (int i = 0; i < modelo.columnCount(); ++i)
        titles << modelo.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("CÓDIGO"), QStringLiteral("IMEI"), QStringLiteral("TELEFONE"),
                                   QStringLiteral("RESPONSÁVEL")}));
    // Columns count from 0: these are CÓDIGO, IMEI and RESPONSÁVEL.
    EXPECT_EQ(grade.columnWidth(0), 67);
    EXPECT_EQ(grade.columnWidth(1), 147);
    EXPECT_EQ(grade.columnWidth(3), 296);
    EXPECT_EQ(modelo.rowCount(), 0);
    // A click on any cell takes the whole row, since the row stands for one device, and no gesture
    // opens a cell for editing.
    EXPECT_EQ(grade.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grade.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(WindowTest, TheDeviceGridFollowsItsQueryBothWays)
{
    // One phone is NULL, so the model also has to take a row with a missing value.
    dbs.cloud(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values"
                             " (7, '351111', '(91) 98765-4321', 'ANA'), (8, '352222', NULL, 'BRUNO')"));
    open();
    support::Janela j = janela();
    db::Query& lista = j.listaDeAparelhos();
    const app::QueryTableModel& modelo = j.modeloDosAparelhos();
    QTableView& grade = j.gradeDosAparelhos();
    // The order by fixes which row is which: ANA (code 7) is row 0 and BRUNO (code 8) is row 1,
    // and the checks below rely on that.
    lista.setSql({QStringLiteral("SELECT * FROM cadaparelho"), QStringLiteral("order by responsavel")});
    lista.open();
    // Stops the test here if the rows did not come, since the cells read next would not exist.
    ASSERT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.index(0, 0).data().toString(), QStringLiteral("7"));
    EXPECT_EQ(modelo.index(0, 2).data().toString(), QStringLiteral("(91) 98765-4321"));
    EXPECT_EQ(modelo.index(1, 3).data().toString(), QStringLiteral("BRUNO"));

    // Grid to query: selecting row 1 must move the query's current record to BRUNO, whose imei is
    // then read from the query itself.
    grade.selectRow(1);
    EXPECT_EQ(lista.fieldByName(QStringLiteral("imei")).asString(), QStringLiteral("352222"));
    // Query to grid: moving the query back to its first record must bring the grid's current row
    // from 1 to 0.
    lista.first();
    EXPECT_EQ(grade.currentIndex().row(), 0);
}

TEST_F(WindowTest, SearchAndNameBoxesTurnLettersToUpperCase)
{
    open();
    support::Janela j = janela();
    auto& pesquisa = j.controle<QLineEdit>("Edit1");
    auto& aluno = j.controle<QLineEdit>("Edit2");
    QTest::keyClicks(&pesquisa, QStringLiteral("joao d'avila"));
    EXPECT_EQ(pesquisa.text(), QStringLiteral("JOAO D'AVILA"));
    // insert() puts text in without key events, so the conversion cannot hang on key presses
    // alone. It also shows that accented letters are converted and that the cursor is still at the
    // end after the typed text was changed.
    pesquisa.insert(QStringLiteral("ção"));
    EXPECT_EQ(pesquisa.text(), QStringLiteral("JOAO D'AVILAÇÃO"));
    QTest::keyClicks(&aluno, QStringLiteral("maria"));
    EXPECT_EQ(aluno.text(), QStringLiteral("MARIA"));
}

TEST_F(WindowTest, MinimisingGoesToTheTrayAndADoubleClickBringsItBack)
{
    TfrmCadAparelho& w = open();
    const QSystemTrayIcon& bandeja = janela().bandeja();
    w.show();
    // The icon has to be hidden before minimising, or finding it visible afterwards would prove
    // nothing.
    ASSERT_FALSE(bandeja.isVisible());

    w.ApplicationEvents1Minimize();
    // Hidden and minimised are separate states in Qt: the window leaves the screen but keeps its
    // minimised flag, which the double click must clear as well as showing the window.
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(bandeja.isVisible());
    EXPECT_EQ(bandeja.toolTip(), QStringLiteral("peraluz"));

    // A single click must leave the window hidden; only the double click below brings it back.
    w.TrayIcon1Click();
    EXPECT_FALSE(w.isVisible());

    w.TrayIcon1DblClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(bandeja.isVisible()); // it stays once there
}

// Whatever the button: a left double click comes as such, one of the right
// or middle button as two presses of it in a row.
struct TrayPress {
    const char* name;
    // The activation reasons in the order they are delivered.
    std::vector<QSystemTrayIcon::ActivationReason> presses;
    // Whether the window is on screen after the last press.
    bool back;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in messages; without
// it a failure would show the struct as raw bytes.
void PrintTo(const TrayPress& c, std::ostream* out)
{
    *out << c.name;
}

class TrayPresses : public testing::TestWithParam<TrayPress>, public WindowFixture {};

TEST_P(TrayPresses, ADoubleClickWithAnyButtonBringsTheWindowBack)
{
    TfrmCadAparelho& w = open();
    w.show();
    w.ApplicationEvents1Minimize();
    // Without this, the rows that expect the window back would pass even if it had never been
    // hidden.
    ASSERT_FALSE(w.isVisible());
    // The presses follow one another with no wait between them, as in a real double click.
    for (const QSystemTrayIcon::ActivationReason reason : GetParam().presses)
        janela().tocarNaBandeja(reason);
    EXPECT_EQ(w.isVisible(), GetParam().back);
}

// The last two rows are the limits: one press of the right button is not enough, and a right press
// followed by a middle one does not add up to a double click, although there are two presses.
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayPresses,
    testing::Values(TrayPress{"left", {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}, true},
                    TrayPress{"right", {QSystemTrayIcon::Context, QSystemTrayIcon::Context}, true},
                    TrayPress{"middle", {QSystemTrayIcon::MiddleClick, QSystemTrayIcon::MiddleClick}, true},
                    TrayPress{"oneRightPress", {QSystemTrayIcon::Context}, false},
                    TrayPress{"rightThenMiddle", {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}, false}),
    support::CaseName());

TEST_F(WindowTest, TheMinimiseButtonGoesThroughTheSameWay)
{
    TfrmCadAparelho& w = open();
    w.show();
    // Changes the window state as the title bar's button does, instead of calling the handler, so
    // this covers the path from the state change to the tray.
    w.setWindowState(Qt::WindowMinimized);
    // The hiding may come after the state change, so the test polls for up to two seconds instead
    // of looking once.
    ASSERT_TRUE(support::eventually([&w] { return !w.isVisible(); }, std::chrono::milliseconds(2000)))
        << "the minimised window is still on screen";
    EXPECT_TRUE(janela().bandeja().isVisible());
}

TEST_F(WindowTest, WithoutANotificationAreaMinimisingLeavesTheWindowWhereItCanBeFound)
{
    // Set before open(), so the window has no notification area from the start.
    trayAvailable = false;
    TfrmCadAparelho& w = open();
    w.show();
    w.setWindowState(Qt::WindowMinimized);
    // Runs the event loop for a moment, so that a late hiding would have happened by the time of
    // the checks; looking at once could pass too early.
    QTest::qWait(50);
    // Qt counts a minimised window as visible until it is hidden, so both checks hold together: it
    // was minimised but not taken off the screen.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(janela().bandeja().isVisible());
}

} // namespace
