// The "LEITURAS" tab: the announcements of the last days with who read
// them, and the students of the one chosen, unread first.

#include "LeiturasDaEscola.h"
#include "TestPrinting.h"
#include "WindowFixture.h"

#include "app/ModelosDoQuadro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

using support::WindowFixture;

// A column of a grid as it shows it, row after row.
QStringList column(const QTableView* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, column).data().toString();
    return texts;
}

QString today(int daysBack = 0)
{
    return QDate::currentDate().addDays(-daysBack).toString(QStringLiteral("dd/MM/yyyy"));
}

class LeiturasTab : public testing::Test, public WindowFixture {
protected:
    LeiturasTab() { support::leiturasDaEscola(dbs); }

    TfrmCadAparelho& showTab()
    {
        TfrmCadAparelho& w = open();
        w.show();
        janela().escolherAba(QStringLiteral("LEITURAS"));
        QCoreApplication::processEvents();
        return w;
    }
};

TEST_F(LeiturasTab, ComesAfterTheOtherThreeAndListsTheAnnouncementsNewestFirst)
{
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    const app::ModeloDoQuadro& quadro = j.comunicados();
    const QTableView& grade = j.gradeDosComunicados();
    EXPECT_EQ(j.controle<QTabWidget>("PageControl1").indexOf(&j.controle("abaLeituras")), 3);
    EXPECT_EQ(j.abaAtual(), QStringLiteral("CADASTROS"));
    // Read when it becomes the current tab, not before.
    EXPECT_EQ(quadro.rowCount(), 0);
    w.show();
    j.escolherAba(QStringLiteral("LEITURAS"));
    QCoreApplication::processEvents();

    QStringList titles;
    for (int section = 0; section < quadro.columnCount(); ++section)
        titles << quadro.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{"COMUNICADO", "DATA", "HORA", "ALUNOS", "APARELHOS", "LIDOS", "%", "A ENVIAR"}));
    EXPECT_EQ(column(&grade, 0).mid(0, 4),
              (QStringList{"reunião de pais", "Reunião de pais",
                           QStringLiteral("Passeio ao museu: traga a autorização d'Ana \\ assinada"),
                           "Reunião de pais"}));
    EXPECT_EQ(column(&grade, 1), (QStringList{today(), today(), today(1), today(3), today(20), today(20)}));
    EXPECT_EQ(column(&grade, 2), (QStringList{"10:00", "08:00", "15:00", "07:00", "09:30", "09:00"}));
    EXPECT_EQ(column(&grade, 3), (QStringList{"1", "4", "2", "2", "1", "3"}));
    EXPECT_EQ(column(&grade, 4), (QStringList{"1", "4", "0", "2", "1", "3"}));
    EXPECT_EQ(column(&grade, 5), (QStringList{"1", "2", "0", "1", "0", "1"}));
    EXPECT_EQ(column(&grade, 6), (QStringList{"100%", "50%", "0%", "50%", "0%", "33%"}));
    EXPECT_EQ(column(&grade, 7), (QStringList{"0", "1", "2", "0", "0", "0"}));
    EXPECT_EQ(j.textoDe("tituloDasLeituras"), QStringLiteral("COMUNICADOS DOS ÚLTIMOS 30 DIAS"));
    EXPECT_EQ(j.avisoDasLeituras(), QString());

    // The percentage is drawn as a bar: full at 100%, empty at 0%.
    ASSERT_NE(dynamic_cast<app::BarraDoPercentual*>(grade.itemDelegateForColumn(6)), nullptr);
    const QImage picture = grade.viewport()->grab().toImage();
    const auto barAt = [&](int row) {
        const QRect cell = grade.visualRect(quadro.index(row, 6));
        return picture.pixelColor(cell.left() + 6, cell.center().y());
    };
    EXPECT_EQ(barAt(0), QColor(144, 208, 144));
    EXPECT_EQ(barAt(2), QColor(255, 255, 255));

    // The newest is chosen at first: its one student is below.
    EXPECT_EQ(grade.currentIndex().row(), 0);
    EXPECT_EQ(column(&j.gradeDosLeitores(), 0), QStringList{"ANA"});
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LeiturasTab, ChoosingAnAnnouncementListsItsStudentsUnreadFirst)
{
    showTab();
    support::Janela j = janela();
    const app::ModeloDoQuadro& quadro = j.comunicados();
    const app::ModeloDasLeituras& leitores = j.leitores();
    const QTableView* alunos = &j.gradeDosLeitores();
    j.gradeDosComunicados().setCurrentIndex(quadro.index(1, 0));
    // The row indicator marks it, as in the window's other grids.
    EXPECT_EQ(quadro.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(quadro.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("\u25B6"));
    QStringList titles;
    for (int section = 0; section < leitores.columnCount(); ++section)
        titles << leitores.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{"ALUNO", "RESPONSÁVEL", "IMEI", "LIDO EM", "HORA"}));
    EXPECT_EQ(column(alunos, 0),
              (QStringList{"ANA", "CAIO", QStringLiteral("(código 14, fora do cadastro)"), "BRUNO", "ANA"}));
    EXPECT_EQ(column(alunos, 1), (QStringList{"MÃE", "RESPONSÁVEL", "", "MÃE", "PAI"}));
    EXPECT_EQ(column(alunos, 2), (QStringList{"112", "331", "441", "221", "111"}));
    EXPECT_EQ(column(alunos, 3), (QStringList{"", "a enviar", "", today(), today()}));
    EXPECT_EQ(column(alunos, 4), (QStringList{"", "", "", "08:30", "09:00"}));
}

// With reads asked for over the last ten days only, the announcements of
// twenty days ago say over their students that those reads are no longer
// followed.
TEST_F(LeiturasTab, AnAnnouncementWhoseReadsAreNoLongerAskedForSaysSo)
{
    settings.diasDeLeitura = 10;
    showTab();
    support::Janela j = janela();
    const app::ModeloDoQuadro& quadro = j.comunicados();
    ASSERT_EQ(quadro.rowCount(), 6);
    EXPECT_EQ(j.tituloDosLeitores(), QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO, QUEM NÃO LEU PRIMEIRO"));
    j.gradeDosComunicados().setCurrentIndex(quadro.index(4, 0));
    EXPECT_EQ(j.tituloDosLeitores(), QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO: LEITURAS NÃO MAIS ACOMPANHADAS"));
    j.gradeDosComunicados().setCurrentIndex(quadro.index(3, 0));
    EXPECT_EQ(j.tituloDosLeitores(), QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO, QUEM NÃO LEU PRIMEIRO"));
}

TEST_F(LeiturasTab, ReadsAgainWhenToldAndKeepsTheChosenAnnouncement)
{
    TfrmCadAparelho& w = showTab();
    support::Janela j = janela();
    const app::ModeloDoQuadro& quadro = j.comunicados();
    QTableView* grade = &j.gradeDosComunicados();
    grade->setCurrentIndex(quadro.index(3, 0));
    // A reading comes back, and a new announcement goes out.
    dbs.local(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '11:00:00' where IMEI = '221'"
                             " and dtComunicado = current_date - interval 3 day;"
                             "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, CodCli, IMEI, Enviado)"
                             " values ('Novo', current_date, '23:59:59', 11, '111', 'N')"));
    // Only the school's database is read: the cloud may be out of reach.
    w.conexaoRemota().disconnect();
    w.conexaoRemota().settings().port = 1;
    w.AtualizarLeituras();
    ASSERT_EQ(quadro.rowCount(), 7);
    EXPECT_EQ(grade->currentIndex().row(), 4);
    EXPECT_EQ(column(grade, 6).value(4), QStringLiteral("100%"));
    EXPECT_EQ(column(&j.gradeDosLeitores(), 4), (QStringList{"19:45", "11:00"}));
}

// Ctrl+Tab goes from tab to tab from the keyboard, through LEITURAS too,
// whose grid takes the focus as it opens.
TEST_F(LeiturasTab, CtrlTabGoesThroughItBackToTheFirstTab)
{
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    const QTabWidget& abas = j.controle<QTabWidget>("PageControl1");
    w.show();
    QApplication::setActiveWindow(&w);
    j.escolherAba(QStringLiteral("COMUNICADOS"));
    j.controle("Button4").setFocus();
    QCoreApplication::processEvents();
    for (QWidget* seguinte : {&j.controle("TabSheet3"), &j.controle("abaLeituras"), &j.controle("TabSheet1")}) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClick(foco, Qt::Key_Tab, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(abas.currentWidget(), seguinte)
            << "from " << foco->metaObject()->className() << " " << foco->objectName().toStdString();
    }
}

TEST_F(LeiturasTab, ALocalLinkThatIsDownKeepsWhatTheListsShowedAndSaysWhy)
{
    TfrmCadAparelho& w = showTab();
    support::Janela j = janela();
    ASSERT_EQ(j.comunicados().rowCount(), 6);
    w.conexaoLocal().disconnect();
    w.conexaoLocal().settings().port = 1;
    w.AtualizarLeituras();
    // Leaving the tab and coming back, as the operator would.
    j.escolherAba(QStringLiteral("CADASTROS"));
    j.escolherAba(QStringLiteral("LEITURAS"));
    EXPECT_EQ(j.comunicados().rowCount(), 6);
    EXPECT_EQ(j.leitores().rowCount(), 1);
    EXPECT_TRUE(j.avisoDasLeituras().startsWith(QStringLiteral("não foi possível ler os comunicados: ")))
        << j.avisoDasLeituras().toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();

    // Back again: the reason goes.
    w.conexaoLocal().settings().port = dbs.localSettings().port;
    w.AtualizarLeituras();
    EXPECT_EQ(j.avisoDasLeituras(), QString());
}

// The upload brings back what the guardians read since the last run, and
// the tab shows it at once; what keeps the dates from coming is told beside
// the lists, never in a box that would stop an unattended hour.
class LeiturasDaNuvem : public testing::Test, public WindowFixture {};

TEST_F(LeiturasDaNuvem, TheUploadBringsBackTheReadDatesAndTheTabShowsThem)
{
    dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95')"));
    TfrmCadAparelho& w = open();
    // Queued after the start-up added the columns it needs.
    dbs.local(QStringLiteral(
        "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado,"
        " envioImediato) values ('Prova amanhã', current_date, '07:00:00', 'S', 1, '111', '12345678000195', 'N',"
        " 'S'), ('Prova amanhã', current_date, '07:00:01', 'S', 2, '222', '12345678000195', 'N', 'S')"));
    support::Janela j = janela();
    const QTableView* grade = &j.gradeDosComunicados();
    w.show();
    j.escolherAba(QStringLiteral("LEITURAS"));
    w.EnviarMensagens();
    ASSERT_EQ(column(grade, 0), QStringList{QStringLiteral("Prova amanhã")});
    EXPECT_EQ(column(grade, 6), QStringList{QStringLiteral("0%")});

    // The guardian of student 1 reads it in the app.
    dbs.cloud(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '07:30:00' where IMEI = '111'"));
    w.EnviarMensagens();
    EXPECT_EQ(column(grade, 6), QStringList{QStringLiteral("50%")});
    EXPECT_EQ(column(&j.gradeDosLeitores(), 4), (QStringList{QString(), QStringLiteral("07:30")}));
    EXPECT_EQ(j.avisoDasLeituras(), QString());

    dbs.cloud(QStringLiteral("alter table cadcomunicado drop column HrLido"));
    w.EnviarMensagens();
    EXPECT_TRUE(j.avisoDasLeituras().startsWith(QStringLiteral("as datas de leitura não vieram todas da nuvem")))
        << j.avisoDasLeituras().toStdString();
    EXPECT_EQ(column(grade, 6), QStringList{QStringLiteral("50%")});
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
}

} // namespace
