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

// The second base brings open(), dbs and trayAvailable into each test as members.
class WindowTest : public testing::Test, public WindowFixture {};

TEST_F(WindowTest, HasItsFixedSizeTabsAndTexts)
{
    TfrmCadAparelho& w = open();
    EXPECT_EQ(w.size(), QSize(680, 490));
    // Equal minimum and maximum sizes are what keep the user from resizing the window; the size
    // check alone would pass on a resizable one.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    QStringList tabs;
    for (int i = 0; i < w.PageControl1->count(); ++i)
        tabs << w.PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("CADASTROS"), QStringLiteral("COMUNICADOS"),
                                 QStringLiteral("ENVIAR NOTAS"), QStringLiteral("LEITURAS")}));

    // Collected in one list so that a single comparison covers them. Entries pair up by position
    // with the expected list below, so a control added here needs its text at the same place
    // there.
    const QStringList texts{w.Label2->text(),
                            w.CheckBox2->text(),
                            w.Label15->text(),
                            w.Label7->text(),
                            w.Button1->text(),
                            w.Label1->text(),
                            w.btnAplicarTelefones->text(),
                            w.APLICARESSEIMEINOCADASTRODEALUNOS1->text(),
                            w.Label3->text(),
                            w.Label4->text(),
                            w.Label11->text(),
                            w.Label10->text(),
                            w.btnEnviarMensagens->text(),
                            w.Label5->text(),
                            w.Button4->text(),
                            w.btnEnviarNotas->text(),
                            w.CheckBox1->text(),
                            w.Label16->text()};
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

    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("ENVIO IMEDIATO"));
    EXPECT_EQ(w.ComboBox1->count(), 2);
    EXPECT_EQ(w.ComboBox1->itemText(1), QStringLiteral("DATA PROGRAMADA"));
    EXPECT_TRUE(w.ComboBox1->isEditable());
    // The date starts disabled while the combo box shows ENVIO IMEDIATO, its first entry.
    EXPECT_FALSE(w.DateTimePicker1->isEnabled());
    // The one-second interval is already set although the timer is not running, in keeping with
    // the unchecked CheckBox2.
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.Memo1->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(w.Edit1->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(w.Label8->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(w.Label12->text(), QString());
}

TEST_F(WindowTest, TheDeviceGridShowsItsFourTitledColumnsBeforeAnySearch)
{
    // No query is opened in this test, so titles and widths cannot come from a result set: the
    // model has to supply its columns with zero rows.
    TfrmCadAparelho& w = open();
    QStringList titles;
    for (int i = 0; i < w.DataSource1->columnCount(); ++i)
        titles << w.DataSource1->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("CÓDIGO"), QStringLiteral("IMEI"), QStringLiteral("TELEFONE"),
                                   QStringLiteral("RESPONSÁVEL")}));
    EXPECT_EQ(w.DBGrid1->columnWidth(0), 67);
    EXPECT_EQ(w.DBGrid1->columnWidth(1), 147);
    EXPECT_EQ(w.DBGrid1->columnWidth(3), 296);
    EXPECT_EQ(w.DataSource1->rowCount(), 0);
    EXPECT_EQ(w.DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(WindowTest, TheDeviceGridFollowsItsQueryBothWays)
{
    // The order by in the query puts ANA (7) at row 0 and BRUNO (8) at row 1; the row numbers
    // below rest on that.
    dbs.cloud(QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values"
                             " (7, '351111', '(91) 98765-4321', 'ANA'), (8, '352222', NULL, 'BRUNO')"));
    TfrmCadAparelho& w = open();
    w.qryLista.setSql({QStringLiteral("SELECT * FROM cadaparelho"), QStringLiteral("order by responsavel")});
    w.qryLista.open();
    ASSERT_EQ(w.DataSource1->rowCount(), 2);
    // Columns go by the position of their titles: 0 is the code, 2 the telephone, 3 the person
    // responsible.
    EXPECT_EQ(w.DataSource1->index(0, 0).data().toString(), QStringLiteral("7"));
    EXPECT_EQ(w.DataSource1->index(0, 2).data().toString(), QStringLiteral("(91) 98765-4321"));
    EXPECT_EQ(w.DataSource1->index(1, 3).data().toString(), QStringLiteral("BRUNO"));

    // From grid to query: selecting row 1 moves the query's current record, so the field reads
    // BRUNO's IMEI.
    w.DBGrid1->selectRow(1);
    EXPECT_EQ(w.qryLista.fieldByName(QStringLiteral("imei")).asString(), QStringLiteral("352222"));
    // From query to grid: moving to the first record takes the grid's current row from 1 back to
    // 0.
    w.qryLista.first();
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 0);
}

TEST_F(WindowTest, SearchAndNameBoxesTurnLettersToUpperCase)
{
    TfrmCadAparelho& w = open();
    QTest::keyClicks(w.Edit1, QStringLiteral("joao d'avila"));
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("JOAO D'AVILA"));
    // insert() puts text in at the cursor without key events, so upper case cannot depend on key
    // presses alone. It also covers accented letters: "ção" becomes "ÇÃO".
    w.Edit1->insert(QStringLiteral("ção"));
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("JOAO D'AVILAÇÃO"));
    QTest::keyClicks(w.Edit2, QStringLiteral("maria"));
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("MARIA"));
}

TEST_F(WindowTest, MinimisingGoesToTheTrayAndADoubleClickBringsItBack)
{
    TfrmCadAparelho& w = open();
    w.show();
    // Checked first, so that the icon seen further down is known to come from minimising.
    ASSERT_FALSE(w.TrayIcon1->isVisible());

    // The handler is called directly, with no window manager involved. The window ends up hidden
    // yet still in the minimised state, which is why both are checked.
    w.ApplicationEvents1Minimize();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.TrayIcon1->isVisible());
    EXPECT_EQ(w.TrayIcon1->toolTip(), QStringLiteral("peraluz"));

    // A single click must leave the window hidden; only the double click below restores it.
    w.TrayIcon1Click();
    EXPECT_FALSE(w.isVisible());

    w.TrayIcon1DblClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.TrayIcon1->isVisible()); // it stays once there
}

// Whatever the button: a left double click comes as such, one of the right
// or middle button as two presses of it in a row.
struct TrayPress {
    const char* name;
    // The activation reasons sent to the tray icon, in this order.
    std::vector<QSystemTrayIcon::ActivationReason> presses;
    // Whether the window is expected on screen after the last press.
    bool back;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const TrayPress& c, std::ostream* out)
{
    *out << c.name;
}

// TEST_P needs a fixture derived from TestWithParam, hence one apart from WindowTest.
class TrayPresses : public testing::TestWithParam<TrayPress>, public WindowFixture {};

TEST_P(TrayPresses, ADoubleClickWithAnyButtonBringsTheWindowBack)
{
    TfrmCadAparelho& w = open();
    w.show();
    w.ApplicationEvents1Minimize();
    ASSERT_FALSE(w.isVisible());
    // Emitting the icon's own signal drives whatever the window connected to it, without a real
    // tray. The presses follow each other with no wait between them.
    for (const QSystemTrayIcon::ActivationReason reason : GetParam().presses)
        emit w.TrayIcon1->activated(reason);
    EXPECT_EQ(w.isVisible(), GetParam().back);
}

// Two presses count as a double click when they are of the same button: Context twice restores the
// window, while Context followed by MiddleClick, or a lone Context, leaves it hidden.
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
    // Only the window's state is changed here; ApplicationEvents1Minimize() is not called by the
    // test, so the window has to react to the change itself. That may happen after this call
    // returns, hence the polling for up to two seconds.
    w.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(support::eventually([&w] { return !w.isVisible(); }, std::chrono::milliseconds(2000)))
        << "the minimised window is still on screen";
    EXPECT_TRUE(w.TrayIcon1->isVisible());
}

TEST_F(WindowTest, WithoutANotificationAreaMinimisingLeavesTheWindowWhereItCanBeFound)
{
    // Set before open(), so that it already holds when the window is created.
    trayAvailable = false;
    TfrmCadAparelho& w = open();
    w.show();
    w.setWindowState(Qt::WindowMinimized);
    // That something does not happen cannot be polled for: the wait runs the event loop for 50 ms,
    // giving a delayed hide the chance to show up.
    QTest::qWait(50);
    // Qt counts a minimised window as visible as long as it was not hidden, so both checks hold
    // together. A hidden window with no tray icon would leave the user no way back.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(w.TrayIcon1->isVisible());
}

} // namespace
