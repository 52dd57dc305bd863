#include "app/AbaLeituras.h"

#include "announcements/Quadro.h"
#include "app/Contexto.h"
#include "app/ModelosDoQuadro.h"
#include "app/PecasDaJanela.h"
#include "db/Error.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

#include <algorithm>
#include <optional>

namespace app {

namespace {

const QString tituloDosAlunos = QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO, QUEM NÃO LEU PRIMEIRO");

} // namespace

AbaLeituras::AbaLeituras(Contexto& contexto, QWidget* parent)
    : QWidget(parent)
    , contexto_(contexto)
{
    setObjectName(QStringLiteral("abaLeituras"));
    resize(672, 400);

    tituloDasLeituras = rotuloDaJanela(
        this, QStringLiteral("COMUNICADOS DOS ÚLTIMOS %1 DIAS").arg(announcements::diasDoQuadro), 0, 2, Rotulo::Titulo);
    tituloDasLeituras->setObjectName(QStringLiteral("tituloDasLeituras"));
    tituloDasLeituras->setFixedWidth(250);
    falhaDasLeituras = rotuloDaJanela(this, QString(), 250, 2, Rotulo::Aviso);
    falhaDasLeituras->setObjectName(QStringLiteral("falhaDasLeituras"));
    falhaDasLeituras->setFixedWidth(672 - 250);

    gradeDosComunicados = gradeDaJanela(this, 0, 16, 672, 186);
    gradeDosComunicados->setObjectName(QStringLiteral("gradeDosComunicados"));
    // The tab takes the focus into this grid as it opens: Ctrl+Tab must
    // still reach the tabs, and Tab the grid below.
    gradeDosComunicados->setTabKeyNavigation(false);
    modeloDoQuadro = new ModeloDoQuadro(this);
    modeloDoQuadro->setObjectName(QStringLiteral("modeloDoQuadro"));
    gradeDosComunicados->setModel(modeloDoQuadro);
    gradeDosComunicados->setItemDelegateForColumn(ModeloDoQuadro::Percentual,
                                                  new BarraDoPercentual(gradeDosComunicados));
    const int larguras[] = {232, 68, 40, 52, 74, 40, 64, 64};
    for (int coluna = 0; coluna < ModeloDoQuadro::Colunas; ++coluna)
        gradeDosComunicados->setColumnWidth(coluna, larguras[coluna]);

    tituloDosLeitores = rotuloDaJanela(this, tituloDosAlunos, 0, 206, Rotulo::Titulo);
    tituloDosLeitores->setObjectName(QStringLiteral("tituloDosLeitores"));
    gradeDosLeitores = gradeDaJanela(this, 0, 220, 672, 180);
    gradeDosLeitores->setObjectName(QStringLiteral("gradeDosLeitores"));
    gradeDosLeitores->setTabKeyNavigation(false);
    modeloDasLeituras = new ModeloDasLeituras(this);
    modeloDasLeituras->setObjectName(QStringLiteral("modeloDasLeituras"));
    gradeDosLeitores->setModel(modeloDasLeituras);
    const int doAluno[] = {270, 90, 140, 76, 50};
    for (int coluna = 0; coluna < ModeloDasLeituras::Colunas; ++coluna)
        gradeDosLeitores->setColumnWidth(coluna, doAluno[coluna]);

    connect(gradeDosComunicados->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                modeloDoQuadro->indicar(atual.row());
                mostrarLeituras();
            });
}

void AbaLeituras::atualizar(const QString& falhaDaUltimaExecucao)
{
    if (!contexto_.podeLer())
        return;
    const int atual = gradeDosComunicados->currentIndex().row();
    std::optional<announcements::LinhaDoQuadro> escolhida;
    if (atual >= 0 && atual < modeloDoQuadro->rowCount())
        escolhida = modeloDoQuadro->linhas()[static_cast<std::size_t>(atual)];
    std::vector<announcements::LinhaDoQuadro> linhas;
    try {
        linhas = announcements::quadroDeLeituras(contexto_.conexaoLocal(), announcements::diasDoQuadro,
                                                 diasAcompanhados_);
    } catch (const db::Error& erro) {
        // The lists keep what they showed; the reason stays beside them.
        falhaDasLeituras->setText(QStringLiteral("não foi possível ler os comunicados: ") + erro.message());
        falhaDasLeituras->setToolTip(dicaDoTexto(erro.message()));
        return;
    }
    if (falhaDaUltimaExecucao.isEmpty()) {
        falhaDasLeituras->clear();
        falhaDasLeituras->setToolTip(QString());
    } else {
        // The lists are the school's own; what the last run could not bring
        // from the cloud comes with a later one.
        falhaDasLeituras->setText(QStringLiteral("as datas de leitura não vieram todas da nuvem na última execução: ")
                                  + falhaDaUltimaExecucao);
        falhaDasLeituras->setToolTip(dicaDoTexto(falhaDaUltimaExecucao));
    }
    modeloDoQuadro->mostrar(std::move(linhas));
    // The announcement chosen before, wherever it is now; else the newest.
    const int linha = escolhida ? modeloDoQuadro->linhaDe(*escolhida) : -1;
    if (modeloDoQuadro->rowCount() == 0)
        mostrarLeituras();
    else
        gradeDosComunicados->setCurrentIndex(modeloDoQuadro->index(std::max(linha, 0), 0));
}

void AbaLeituras::mostrarLeituras()
{
    const int atual = gradeDosComunicados->currentIndex().row();
    if (atual < 0 || atual >= modeloDoQuadro->rowCount()) {
        tituloDosLeitores->setText(tituloDosAlunos);
        tituloDosLeitores->setToolTip(QString());
        modeloDasLeituras->mostrar({});
        return;
    }
    // Those who have not read an older one may have read it since.
    const announcements::LinhaDoQuadro& linha = modeloDoQuadro->linhas()[static_cast<std::size_t>(atual)];
    tituloDosLeitores->setText(linha.acompanhada
                                   ? tituloDosAlunos
                                   : QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO: LEITURAS NÃO MAIS ACOMPANHADAS"));
    tituloDosLeitores->setToolTip(linha.acompanhada ? QString()
                                                    : announcements::leiturasNaoAcompanhadas(diasAcompanhados_));
    if (!contexto_.podeLer())
        return;
    try {
        modeloDasLeituras->mostrar(announcements::leiturasDoComunicado(contexto_.conexaoLocal(), linha));
    } catch (const db::Error& erro) {
        falhaDasLeituras->setText(QStringLiteral("não foi possível ler os alunos do comunicado: ") + erro.message());
        falhaDasLeituras->setToolTip(dicaDoTexto(erro.message()));
    }
}

} // namespace app
