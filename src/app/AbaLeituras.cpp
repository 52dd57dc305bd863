/*
 * Shows the recent announcements with their reading figures and, for the chosen one, its students,
 * the totals by class and a proposed reminder. Refreshing loads the class choice, then the
 * announcements' grid; a change of that grid's current row fills the lower grids and the reminder.
 * The chosen class narrows these readings through one shared filter. Database errors caught while
 * the grids load go to a warning label and leave what was listed in place. The CSV and PDF lists
 * start from the students already shown and add the families without the application.
 */
#include "app/AbaLeituras.h"

#include "announcements/Lembrete.h"
#include "announcements/Quadro.h"
#include "announcements/QuadroGuardado.h"
#include "app/Contexto.h"
#include "app/ListaParaImprimir.h"
#include "app/ModelosDoQuadro.h"
#include "app/PecasDaJanela.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "program/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>

#include <algorithm>

namespace app {

namespace {

const QString tituloDosAlunos = QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO, QUEM NÃO LEU PRIMEIRO");

// Sorted by a click on a column's title; as read until then.
void ordenavel(QTableView* grade)
{
    // Enabling sorting sorts at once by the header's indicator. Set to -1 beforehand, it names no
    // column, so the rows keep the order they were read in; with the two lines swapped, the grid
    // could open sorted.
    grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grade->setSortingEnabled(true);
}

} // namespace

AbaLeituras::AbaLeituras(Contexto& contexto, QWidget* parent)
    : QWidget(parent)
    , contexto_(contexto)
    , escolhaDeArquivo_([this](const QString& titulo, const QString& filtro) {
        // Kept as a function so that both list writers ask in the same way. Cancelling gives an
        // empty name, which they take as the end of the job.
        return QFileDialog::getSaveFileName(this, titulo, QString(), filtro);
    })
{
    setObjectName(QStringLiteral("abaLeituras"));
    resize(672, 400);

    tituloDasLeituras = rotuloDaJanela(
        this, QStringLiteral("COMUNICADOS DOS ÚLTIMOS %1 DIAS").arg(announcements::diasDoQuadro), 0, 4, Rotulo::Titulo);
    tituloDasLeituras->setObjectName(QStringLiteral("tituloDasLeituras"));
    tituloDasLeituras->setFixedWidth(222);
    falhaDasLeituras = rotuloDaJanela(this, QString(), 222, 4, Rotulo::Aviso);
    falhaDasLeituras->setObjectName(QStringLiteral("falhaDasLeituras"));
    // What is left between the title and the class choice: 672 - 222 - 236 = 214, from 222 to 436,
    // where the "TURMA" label begins.
    falhaDasLeituras->setFixedWidth(672 - 222 - 236);

    gradeDosComunicados = gradeDaJanela(this, 0, 22, 672, 140);
    gradeDosComunicados->setObjectName(QStringLiteral("gradeDosComunicados"));
    // The tab takes the focus into this grid as it opens: Ctrl+Tab must
    // still reach the tabs, and Tab the grid below.
    gradeDosComunicados->setTabKeyNavigation(false);
    modeloDoQuadro = new ModeloDoQuadro(this);
    modeloDoQuadro->setObjectName(QStringLiteral("modeloDoQuadro"));
    gradeDosComunicados->setModel(modeloDoQuadro);
    // A view does not own its delegates, so the grid is given as the parent that deletes this one.
    gradeDosComunicados->setItemDelegateForColumn(ModeloDoQuadro::Percentual,
                                                  new BarraDoPercentual(gradeDosComunicados));
    // One width for each column of the model, in its order: the loop reads up to Colunas, so a
    // column added there needs a width here. These add up to 634 of the grid's 672, leaving room
    // for a scroll bar.
    const int larguras[] = {232, 68, 40, 52, 74, 40, 64, 64};
    for (int coluna = 0; coluna < ModeloDoQuadro::Colunas; ++coluna)
        gradeDosComunicados->setColumnWidth(coluna, larguras[coluna]);
    ordenavel(gradeDosComunicados);

    tituloDosLeitores = rotuloDaJanela(this, tituloDosAlunos, 0, 166, Rotulo::Titulo);
    tituloDosLeitores->setObjectName(QStringLiteral("tituloDosLeitores"));
    tituloDosLeitores->setFixedWidth(400);
    gradeDosLeitores = gradeDaJanela(this, 0, 180, 400, 150);
    gradeDosLeitores->setObjectName(QStringLiteral("gradeDosLeitores"));
    gradeDosLeitores->setTabKeyNavigation(false);
    modeloDasLeituras = new ModeloDasLeituras(this);
    modeloDasLeituras->setObjectName(QStringLiteral("modeloDasLeituras"));
    gradeDosLeitores->setModel(modeloDasLeituras);
    // Again one width for each column, 388 in all for a grid of 400.
    const int doAluno[] = {108, 80, 84, 72, 44};
    for (int coluna = 0; coluna < ModeloDasLeituras::Colunas; ++coluna)
        gradeDosLeitores->setColumnWidth(coluna, doAluno[coluna]);
    ordenavel(gradeDosLeitores);

    tituloDasTurmas = rotuloDaJanela(this, QStringLiteral("LEITURAS POR TURMA"), 404, 166, Rotulo::Titulo);
    tituloDasTurmas->setObjectName(QStringLiteral("tituloDasTurmas"));
    gradeDasTurmas = gradeDaJanela(this, 404, 180, 268, 150);
    gradeDasTurmas->setObjectName(QStringLiteral("gradeDasTurmas"));
    gradeDasTurmas->setTabKeyNavigation(false);
    modeloDasTurmas = new ModeloDasTurmas(this);
    modeloDasTurmas->setObjectName(QStringLiteral("modeloDasTurmas"));
    gradeDasTurmas->setModel(modeloDasTurmas);
    // 254 in all for a grid of 268, one for each column of the class model.
    const int daTurma[] = {58, 46, 80, 36, 34};
    for (int coluna = 0; coluna < ModeloDasTurmas::Colunas; ++coluna)
        gradeDasTurmas->setColumnWidth(coluna, daTurma[coluna]);
    ordenavel(gradeDasTurmas);

    // After the grids: the tab gives the focus to the announcements' grid as
    // it opens.
    criarFiltro();
    criarLembrete();

    // Has to follow setModel(), which gives the grid its selection model; another setModel() would
    // leave this connection on the old one. Moving between cells of one row does not fire it, so
    // the students are not read again for that.
    connect(gradeDosComunicados->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                modeloDoQuadro->indicar(atual.row());
                mostrarLeituras();
            });
}

void AbaLeituras::criarFiltro()
{
    QLabel* rotulo = rotuloDaJanela(this, QStringLiteral("TURMA"), 672 - 236, 4, Rotulo::Titulo);
    rotulo->setObjectName(QStringLiteral("rotuloDaTurma"));
    // Each item carries the class code as its data, and filtro() reads the code from there, not
    // from the name. The handler below is on activated, which only the operator's choice emits, so
    // refilling the box does not load the board again.
    turmaDasLeituras = new QComboBox(this);
    turmaDasLeituras->setObjectName(QStringLiteral("turmaDasLeituras"));
    turmaDasLeituras->setGeometry(672 - 196, 0, 196, 20);
    // The board trusted as the tab opened, for the class chosen.
    connect(turmaDasLeituras, &QComboBox::activated, this,
            [this] { mostrarQuadro(falhaDasLeituras->text(), quadroConferido_); });
}

void AbaLeituras::criarLembrete()
{
    textoDoLembrete_ = new QPlainTextEdit(this);
    textoDoLembrete_->setObjectName(QStringLiteral("textoDoLembrete"));
    textoDoLembrete_->setGeometry(0, 334, 400, 42);
    // Tab moves on to the next field instead of putting a tab character into the reminder.
    textoDoLembrete_->setTabChangesFocus(true);
    envioDoLembrete_ = new QComboBox(this);
    envioDoLembrete_->setObjectName(QStringLiteral("envioDoLembrete"));
    envioDoLembrete_->setGeometry(404, 334, 160, 20);
    envioDoLembrete_->addItems({QStringLiteral("ENVIO IMEDIATO"), QStringLiteral("DATA PROGRAMADA")});
    dataDoLembrete_ = new QDateEdit(QDate::currentDate(), this);
    dataDoLembrete_->setObjectName(QStringLiteral("dataDoLembrete"));
    dataDoLembrete_->setGeometry(568, 334, 104, 20);
    dataDoLembrete_->setCalendarPopup(true);
    dataDoLembrete_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Item 0, the immediate one, is current as soon as the items are added, so the date starts
    // disabled. Index 1 enables it, the same index that envioDoLembrete() reads as Programado.
    dataDoLembrete_->setEnabled(false);
    connect(envioDoLembrete_, &QComboBox::currentIndexChanged, this,
            [this](int modo) { dataDoLembrete_->setEnabled(modo == 1); });
    btnLembrar = botao(this, QStringLiteral("LEMBRAR QUEM NÃO LEU"), 404, 356, 268, 20);
    btnLembrar->setObjectName(QStringLiteral("btnLembrar"));
    connect(btnLembrar, &QPushButton::clicked, this, &AbaLeituras::lembrarPedido);
    recusaDoLembrete = rotuloDaJanela(this, QString(), 0, 380, Rotulo::Aviso);
    recusaDoLembrete->setObjectName(QStringLiteral("recusaDoLembrete"));
    recusaDoLembrete->setFixedWidth(400);
    btnGerarPdf = botao(this, QStringLiteral("LISTA EM PDF"), 404, 378, 132, 20);
    btnGerarPdf->setObjectName(QStringLiteral("btnGerarPdf"));
    connect(btnGerarPdf, &QPushButton::clicked, this, [this] { contexto_.guarded([this] { gravarPdf(); }); });
    btnGerarCsv = botao(this, QStringLiteral("LISTA EM CSV"), 540, 378, 132, 20);
    btnGerarCsv->setObjectName(QStringLiteral("btnGerarCsv"));
    connect(btnGerarCsv, &QPushButton::clicked, this, [this] { contexto_.guarded([this] { gravarCsv(); }); });
}

// Refills the class choice and keeps the class chosen before. When the reading fails, the box
// keeps its old items, because it is cleared only after the new ones have arrived.
void AbaLeituras::prepararTurmas()
{
    if (!contexto_.podeLer())
        return;
    // Taken before the box is cleared, since the code is held in the items themselves.
    const qint64 antes = filtro().codturma;
    std::vector<announcements::Turma> turmas;
    try {
        turmas = announcements::turmasDoAno(contexto_.conexaoLocal(), contexto_.periodoLetivo());
    } catch (const db::Error& erro) {
        avisar(QStringLiteral("não foi possível ler as turmas: ") + erro.message(), erro.message());
        return;
    }
    const QSignalBlocker quieto(turmaDasLeituras);
    turmaDasLeituras->clear();
    for (const announcements::Turma& turma : turmas)
        turmaDasLeituras->addItem(turma.nome.trimmed(), turma.codigo);
    // The class is found by its code, not its row: a class that moved from row 3 to row 4 stays
    // chosen. One that has gone gives -1, which becomes row 0.
    turmaDasLeituras->setCurrentIndex(std::max(0, turmaDasLeituras->findData(antes)));
}

// While the box is still empty its data is invalid and converts to 0, so the first reading filters
// by class 0.
announcements::FiltroDeTurma AbaLeituras::filtro() const
{
    return {contexto_.periodoLetivo(), turmaDasLeituras->currentData().toLongLong()};
}

// The grid shows the model with no proxy between them, so a grid row is also a place in linhas().
// The answer is a copy and outlives a refill of the model, which mostrarQuadro() relies on to find
// the same announcement again.
std::optional<announcements::LinhaDoQuadro> AbaLeituras::escolhida() const
{
    const int atual = gradeDosComunicados->currentIndex().row();
    if (atual < 0 || atual >= modeloDoQuadro->rowCount())
        return std::nullopt;
    return modeloDoQuadro->linhas()[static_cast<std::size_t>(atual)];
}

QString AbaLeituras::textoDoLembrete() const
{
    return textoDoLembrete_->toPlainText();
}

announcements::ModoDeEnvio AbaLeituras::envioDoLembrete() const
{
    return envioDoLembrete_->currentIndex() == 1 ? announcements::ModoDeEnvio::Programado
                                                 : announcements::ModoDeEnvio::Imediato;
}

QDate AbaLeituras::dataDoLembrete() const
{
    return dataDoLembrete_->date();
}

// The label is only 214 wide, so the tooltip repeats the text, or gives the hint when there is
// one.
void AbaLeituras::avisar(const QString& texto, const QString& dica)
{
    falhaDasLeituras->setText(texto);
    falhaDasLeituras->setToolTip(dicaDoTexto(dica.isEmpty() ? texto : dica));
}

// Passing false has the stored board checked again; only the class choice may skip that.
void AbaLeituras::atualizar(const QString& falhaDaUltimaExecucao)
{
    mostrarQuadro(falhaDaUltimaExecucao, false);
}

void AbaLeituras::mostrarQuadro(const QString& falhaDaUltimaExecucao, bool conferido)
{
    // Nor while a job makes the board in its transaction, handling the
    // window's events between its passes: the job shows it when done.
    if (!contexto_.podeLer() || contexto_.conexaoLocal().inTransaction())
        return;
    // Comes before the board is read, because filtro() takes the class from the box this refills.
    prepararTurmas();
    const std::optional<announcements::LinhaDoQuadro> antes = escolhida();
    std::vector<announcements::LinhaDoQuadro> linhas;
    // Lowered before the attempt: should the reading fail, the next class choice checks the board
    // again instead of trusting an older result.
    quadroConferido_ = false;
    try {
        // The board the last run kept, made again here for the
        // announcements whose rows changed since (rows queued or edited by
        // the school's system, a restore): summing a large school's rows
        // takes seconds, reading it a moment. Checked once as the tab
        // opens, not again for each class chosen.
        linhas = announcements::quadroDaAba(contexto_.conexaoLocal(), announcements::diasDoQuadro, diasAcompanhados_,
                                            filtro(), conferido);
        // The first line answers for the whole board, and an empty board counts as checked, since
        // it has no line to ask.
        quadroConferido_ = linhas.empty() || linhas.front().guardada;
    } catch (const db::Error& erro) {
        // The lists keep what they showed; the reason stays beside them.
        avisar(QStringLiteral("não foi possível ler os comunicados: ") + erro.message(), erro.message());
        return;
    }
    // Choosing a class passes back the very text the label shows. Equal texts fall through both
    // branches, otherwise the opening words would be put in front of the message a second time.
    if (falhaDaUltimaExecucao.isEmpty()) {
        falhaDasLeituras->clear();
        falhaDasLeituras->setToolTip(QString());
    } else if (falhaDaUltimaExecucao != falhaDasLeituras->text()) {
        // The lists are the school's own; what the last run could not bring
        // from the cloud comes with a later one.
        falhaDasLeituras->setText(QStringLiteral("as datas de leitura não vieram todas da nuvem na última execução: ")
                                  + falhaDaUltimaExecucao);
        falhaDasLeituras->setToolTip(dicaDoTexto(falhaDaUltimaExecucao));
    }
    // The lines are moved into the model, so from here on they are read from it and not from
    // linhas.
    modeloDoQuadro->mostrar(std::move(linhas));
    // The announcement chosen before, wherever it is now; else the first.
    const int linha = antes ? modeloDoQuadro->linhaDe(*antes) : -1;
    // Setting the current row fills the lower grids through the selection signal, but only when
    // the row changes; a row that is already current needs the direct call. With the announcement
    // now at row 2 and no current row, the last branch selects row 2. If it has gone, linha is -1:
    // the test for >= 0 keeps that from matching a grid with no current row, and row 0 is
    // selected.
    if (modeloDoQuadro->rowCount() == 0)
        mostrarLeituras();
    else if (linha == gradeDosComunicados->currentIndex().row() && linha >= 0)
        mostrarLeituras();
    else
        gradeDosComunicados->setCurrentIndex(modeloDoQuadro->index(std::max(linha, 0), 0));
}

// Brings everything below the announcements' grid in line with its current row. With no row chosen
// it empties the lists and the reminder and disables the button, so nothing of an earlier
// announcement remains.
void AbaLeituras::mostrarLeituras()
{
    const std::optional<announcements::LinhaDoQuadro> linha = escolhida();
    if (!linha) {
        tituloDosLeitores->setText(tituloDosAlunos);
        tituloDosLeitores->setToolTip(QString());
        modeloDasLeituras->mostrar({});
        modeloDasTurmas->mostrar({});
        textoDoLembrete_->clear();
        recusaDoLembrete->clear();
        btnLembrar->setEnabled(false);
        return;
    }
    // Those who have not read an older one may have read it since.
    tituloDosLeitores->setText(linha->acompanhada
                                   ? tituloDosAlunos
                                   : QStringLiteral("ALUNOS DO COMUNICADO ESCOLHIDO: LEITURAS NÃO MAIS ACOMPANHADAS"));
    tituloDosLeitores->setToolTip(linha->acompanhada ? QString()
                                                     : announcements::leiturasNaoAcompanhadas(diasAcompanhados_));
    // One text decides both things: empty, the button is enabled; otherwise it is disabled and the
    // label says why.
    const QString recusa = announcements::recusaDoLembrete(*linha, diasAcompanhados_);
    recusaDoLembrete->setText(recusa);
    recusaDoLembrete->setToolTip(dicaDoTexto(recusa));
    btnLembrar->setEnabled(recusa.isEmpty());
    // Proposed anew at each showing, so it replaces what was typed, even when the same
    // announcement is shown again after a refresh.
    textoDoLembrete_->setPlainText(announcements::textoDoLembrete(linha->texto));
    if (!contexto_.podeLer())
        return;
    try {
        std::vector<announcements::LeituraDoAluno> leituras =
            announcements::leiturasDoComunicado(contexto_.conexaoLocal(), *linha, filtro());
        // Summed before the next line moves the students away; the other way round it would work
        // on an emptied list. Both grids come from one reading, so their figures agree.
        modeloDasTurmas->mostrar(announcements::resumoPorTurma(leituras));
        modeloDasLeituras->mostrar(std::move(leituras));
    } catch (const db::Error& erro) {
        avisar(QStringLiteral("não foi possível ler os alunos do comunicado: ") + erro.message(), erro.message());
    }
}

// Tells no announcement chosen (nullopt, and the writers stop) from an announcement with nobody to
// call (an empty list, which is still written). Those who have not read come first, taken from the
// grid's model; those without the application are read from the database and appended.
std::optional<std::vector<announcements::FamiliaAChamar>> AbaLeituras::familiasAChamar()
{
    const std::optional<announcements::LinhaDoQuadro> linha = escolhida();
    if (!linha)
        return std::nullopt;
    std::vector<announcements::FamiliaAChamar> familias = announcements::quemNaoLeu(*linha,
                                                                                    modeloDasLeituras->alunos());
    const std::vector<announcements::FamiliaAChamar> semApp = announcements::semAplicativo(contexto_.conexaoLocal(),
                                                                                           filtro(), *linha);
    familias.insert(familias.end(), semApp.begin(), semApp.end());
    return familias;
}

void AbaLeituras::gravarCsv()
{
    // Gathered before the file is asked for, so that without an announcement chosen no dialog
    // opens.
    const auto familias = familiasAChamar();
    if (!familias)
        return;
    const QString arquivo = escolhaDeArquivo_(QStringLiteral("Lista em CSV"), QStringLiteral("CSV (*.csv)"));
    if (arquivo.isEmpty())
        return;
    QSaveFile saida(arquivo);
    // The steps stop at the first failure. QSaveFile writes to a temporary file and puts it in
    // place only on commit(), so after a failed write a file already there under that name keeps
    // its old contents.
    if (!saida.open(QIODevice::WriteOnly) || saida.write(announcements::listaEmCsv(*familias)) < 0 || !saida.commit()) {
        contexto_.dialogos().warn(QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, saida.errorString()));
    }
}

void AbaLeituras::gravarPdf()
{
    const auto familias = familiasAChamar();
    if (!familias)
        return;
    const QString arquivo = escolhaDeArquivo_(QStringLiteral("Lista em PDF"), QStringLiteral("PDF (*.pdf)"));
    if (arquivo.isEmpty())
        return;
    // The answer is the reason for a failure, and an empty one means there is nothing to tell the
    // operator.
    const QString falha = listaEmPdf(*escolhida(), turmaDasLeituras->currentText(), *familias, arquivo);
    if (!falha.isEmpty())
        contexto_.dialogos().warn(QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, falha));
}

} // namespace app
