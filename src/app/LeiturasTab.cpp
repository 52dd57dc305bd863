// The "LEITURAS" tab: the announcements of the last days, how many of the
// guardians' devices each reached and how many read it, and, for the one
// chosen, its students, those who did not read it first. Everything comes
// from the school's own rows of cadcomunicado, where each run writes the
// dates the guardians read them.

#include "announcements/Quadro.h"
#include "app/ModelosDoQuadro.h"
#include "app/PecasDaJanela.h"
#include "app/UCadAparelho.h"
#include "db/Error.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <optional>

void TfrmCadAparelho::createLeiturasTab()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("abaLeituras"));
    TabSheet4->resize(672, 400);
    PageControl1->addTab(TabSheet4, QStringLiteral("LEITURAS"));

    Label17 = app::rotuloDaJanela(TabSheet4,
                                  QStringLiteral("COMUNICADOS DOS ÚLTIMOS %1 DIAS").arg(announcements::diasDoQuadro), 0,
                                  2, app::Rotulo::Titulo);
    Label17->setObjectName(QStringLiteral("tituloDasLeituras"));
    Label17->setFixedWidth(250);
    Label18 = app::rotuloDaJanela(TabSheet4, QString(), 250, 2, app::Rotulo::Aviso);
    Label18->setObjectName(QStringLiteral("falhaDasLeituras"));
    Label18->setFixedWidth(672 - 250);

    DBGrid3 = app::gradeDaJanela(TabSheet4, 0, 16, 672, 186);
    DBGrid3->setObjectName(QStringLiteral("gradeDosComunicados"));
    // The tab takes the focus into this grid as it opens: Ctrl+Tab must
    // still reach the tabs, and Tab the grid below.
    DBGrid3->setTabKeyNavigation(false);
    DataSource4 = new app::ModeloDoQuadro(this);
    DBGrid3->setModel(DataSource4);
    DBGrid3->setItemDelegateForColumn(app::ModeloDoQuadro::Percentual, new app::BarraDoPercentual(DBGrid3));
    const int larguras[] = {232, 68, 40, 52, 74, 40, 64, 64};
    for (int coluna = 0; coluna < app::ModeloDoQuadro::Colunas; ++coluna)
        DBGrid3->setColumnWidth(coluna, larguras[coluna]);

    Label19 = app::rotuloDaJanela(TabSheet4, QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO, QUEM NÃO LEU PRIMEIRO"), 0,
                                  206, app::Rotulo::Titulo);
    Label19->setObjectName(QStringLiteral("tituloDosLeitores"));
    DBGrid4 = app::gradeDaJanela(TabSheet4, 0, 220, 672, 180);
    DBGrid4->setObjectName(QStringLiteral("gradeDosLeitores"));
    DBGrid4->setTabKeyNavigation(false);
    DataSource5 = new app::ModeloDasLeituras(this);
    DBGrid4->setModel(DataSource5);
    const int doAluno[] = {270, 90, 140, 76, 50};
    for (int coluna = 0; coluna < app::ModeloDasLeituras::Colunas; ++coluna)
        DBGrid4->setColumnWidth(coluna, doAluno[coluna]);

    connect(DBGrid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& atual) {
        DataSource4->indicar(atual.row());
        mostrarLeituras();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TabSheet4)
            AtualizarLeituras();
    });
}

void TfrmCadAparelho::AtualizarLeituras()
{
    // Not once the window has closed (that would connect again), nor while
    // a job waits for answers on the local session.
    if (closed_ || ConexaoLocal.unanswered() > 0)
        return;
    const int atual = DBGrid3->currentIndex().row();
    std::optional<announcements::LinhaDoQuadro> escolhida;
    if (atual >= 0 && atual < DataSource4->rowCount())
        escolhida = DataSource4->linhas()[static_cast<std::size_t>(atual)];
    std::vector<announcements::LinhaDoQuadro> linhas;
    try {
        linhas = announcements::quadroDeLeituras(ConexaoLocal);
    } catch (const db::Error& erro) {
        // The lists keep what they showed; the reason stays beside them.
        Label18->setText(QStringLiteral("não foi possível ler os comunicados: ") + erro.message());
        Label18->setToolTip(erro.message());
        return;
    }
    if (falhaDasLeituras_.isEmpty()) {
        Label18->clear();
        Label18->setToolTip(QString());
    } else {
        // The lists are the school's own; what the last run could not bring
        // from the cloud comes with a later one.
        Label18->setText(QStringLiteral("as datas de leitura não vieram todas da nuvem na última execução: ")
                         + falhaDasLeituras_);
        Label18->setToolTip(falhaDasLeituras_);
    }
    DataSource4->mostrar(std::move(linhas));
    // The announcement chosen before, wherever it is now; else the newest.
    const int linha = escolhida ? DataSource4->linhaDe(*escolhida) : -1;
    if (DataSource4->rowCount() == 0)
        mostrarLeituras();
    else
        DBGrid3->setCurrentIndex(DataSource4->index(std::max(linha, 0), 0));
}

void TfrmCadAparelho::mostrarLeituras()
{
    const int atual = DBGrid3->currentIndex().row();
    if (atual < 0 || atual >= DataSource4->rowCount()) {
        DataSource5->mostrar({});
        return;
    }
    if (closed_ || ConexaoLocal.unanswered() > 0)
        return;
    try {
        DataSource5->mostrar(
            announcements::leiturasDoComunicado(ConexaoLocal, DataSource4->linhas()[static_cast<std::size_t>(atual)]));
    } catch (const db::Error& erro) {
        Label18->setText(QStringLiteral("não foi possível ler os alunos do comunicado: ") + erro.message());
        Label18->setToolTip(erro.message());
    }
}
