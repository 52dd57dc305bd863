#include "Janela.h"

#include "app/AbaLeituras.h"
#include "app/Gauge.h"
#include "app/ModelosDoQuadro.h"
#include "app/QueryTableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace support {

namespace {

Aparencia comoAparece(const QString& texto, bool rich)
{
    if (!rich)
        return {texto, false};
    QTextDocument documento;
    documento.setHtml(texto);
    Aparencia aparencia{documento.toPlainText(), false};
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        for (QTextBlock::iterator pedaco = bloco.begin(); !pedaco.atEnd(); ++pedaco) {
            if (pedaco.fragment().charFormat().isImageFormat())
                aparencia.imagem = true;
        }
    }
    return aparencia;
}

} // namespace

Aparencia dicaComoAparece(const QString& dica)
{
    return comoAparece(dica, Qt::mightBeRichText(dica));
}

Aparencia rotuloComoAparece(const QLabel& rotulo)
{
    const bool rich = rotulo.textFormat() == Qt::RichText
                   || (rotulo.textFormat() == Qt::AutoText && Qt::mightBeRichText(rotulo.text()));
    return comoAparece(rotulo.text(), rich);
}

namespace {

// The model a grid shows, of the kind the window gives it.
template <class Model>
Model& modelOf(const QTableView& grid, const char* objectName)
{
    auto* model = dynamic_cast<Model*>(grid.model());
    if (!model)
        throw std::logic_error(std::string("the grid \"") + objectName + "\" shows another kind of model");
    return *model;
}

} // namespace

QString Janela::texto(const char* rotulo) const
{
    return controle<QLabel>(rotulo).text();
}

QString Janela::textoDe(const char* objectName) const
{
    const QVariant text = controle<QObject>(objectName).property("text");
    if (!text.isValid())
        throw std::logic_error(std::string("\"") + objectName + "\" has no text");
    return text.toString();
}

int Janela::anoLetivo() const
{
    return controle<QSpinBox>("SpinEdit1").value();
}

void Janela::escolherAnoLetivo(int ano)
{
    controle<QSpinBox>("SpinEdit1").setValue(ano);
}

QString Janela::contagem() const
{
    return texto("Label15");
}

void Janela::acertarContagem(const QString& texto)
{
    controle<QLabel>("Label15").setText(texto);
}

void Janela::ligarTemporizador(bool ligado)
{
    auto& caixa = controle<QCheckBox>("CheckBox2");
    if (caixa.isChecked() != ligado)
        caixa.click();
}

bool Janela::temporizadorMarcado() const
{
    return controle<QCheckBox>("CheckBox2").isChecked();
}

bool Janela::temporizadorAtivo() const
{
    return controle<QTimer>("Timer1").isActive();
}

QString Janela::ultimaExecucao() const
{
    return texto("ultimaExecucao");
}

QString Janela::detalheDaUltimaExecucao() const
{
    return dicaComoAparece(controle<QLabel>("ultimaExecucao").toolTip()).texto;
}

QString Janela::avisoDeConfiguracao() const
{
    const QLabel& aviso = controle<QLabel>("avisoDeConfiguracao");
    return aviso.isVisibleTo(aviso.window()) ? aviso.text() : QString();
}

QString Janela::detalheDoAvisoDeConfiguracao() const
{
    return controle<QLabel>("avisoDeConfiguracao").toolTip();
}

QString Janela::escola() const
{
    return texto("Label8");
}

QString Janela::cnpj() const
{
    return texto("Label9");
}

QStringList Janela::abas() const
{
    const auto& paginas = controle<QTabWidget>("PageControl1");
    QStringList titulos;
    for (int i = 0; i < paginas.count(); ++i)
        titulos << paginas.tabText(i);
    return titulos;
}

QString Janela::abaAtual() const
{
    const auto& paginas = controle<QTabWidget>("PageControl1");
    return paginas.tabText(paginas.currentIndex());
}

void Janela::escolherAba(const QString& titulo)
{
    auto& paginas = controle<QTabWidget>("PageControl1");
    const int indice = static_cast<int>(abas().indexOf(titulo));
    if (indice < 0)
        throw std::logic_error("the window has no tab \"" + titulo.toStdString() + "\"");
    paginas.setCurrentIndex(indice);
}

void Janela::pesquisar(const QString& texto)
{
    controle<QLineEdit>("Edit1").setText(texto);
    controle<QPushButton>("Button1").click();
}

QString Janela::textoDaPesquisa() const
{
    return controle<QLineEdit>("Edit1").text();
}

void Janela::aplicarTelefones()
{
    controle<QPushButton>("btnAplicarTelefones").click();
}

void Janela::aplicarImeiDoAparelho()
{
    controle<QAction>("APLICARESSEIMEINOCADASTRODEALUNOS1").trigger();
}

void Janela::apagarAparelho()
{
    QTest::keyClick(&gradeDosAparelhos(), Qt::Key_Delete, Qt::ControlModifier);
}

QTableView& Janela::gradeDosAparelhos() const
{
    return controle<QTableView>("DBGrid1");
}

app::QueryTableModel& Janela::modeloDosAparelhos() const
{
    return modelOf<app::QueryTableModel>(gradeDosAparelhos(), "DBGrid1");
}

db::Query& Janela::listaDeAparelhos() const
{
    return modeloDosAparelhos().query();
}

void Janela::escolherTurma(const QString& nome)
{
    auto& caixa = controle<TLookupComboBox>("DBLookupComboBox1");
    const int indice = caixa.findText(nome);
    if (indice < 0)
        throw std::logic_error("\"TURMAS\" has no class \"" + nome.toStdString() + "\"");
    caixa.setCurrentIndex(indice);
    emit caixa.closedUp();
}

QString Janela::turmaEscolhida() const
{
    return controle<TLookupComboBox>("DBLookupComboBox1").currentText();
}

QStringList Janela::turmas() const
{
    const auto& caixa = controle<TLookupComboBox>("DBLookupComboBox1");
    QStringList nomes;
    for (int i = 0; i < caixa.count(); ++i)
        nomes << caixa.itemText(i);
    return nomes;
}

void Janela::filtrarAlunos(const QString& texto)
{
    controle<QLineEdit>("Edit2").setText(texto);
}

QString Janela::quantidade() const
{
    return texto("Label6");
}

QTableView& Janela::gradeDosAlunos() const
{
    return controle<QTableView>("DBGrid2");
}

app::QueryTableModel& Janela::modeloDosAlunos() const
{
    return modelOf<app::QueryTableModel>(gradeDosAlunos(), "DBGrid2");
}

db::Query& Janela::alunos() const
{
    return modeloDosAlunos().query();
}

void Janela::escreverMensagem(const QString& texto)
{
    controle<QPlainTextEdit>("Memo1").setPlainText(texto);
}

QString Janela::mensagem() const
{
    return controle<QPlainTextEdit>("Memo1").toPlainText();
}

void Janela::limparMensagem()
{
    controle<QPushButton>("Button4").click();
}

void Janela::escolherOpcaoDeEnvio(const QString& opcao)
{
    auto& caixa = controle<QComboBox>("ComboBox1");
    const int indice = caixa.findText(opcao);
    if (indice >= 0)
        caixa.setCurrentIndex(indice);
    else
        caixa.setEditText(opcao);
}

QString Janela::opcaoDeEnvio() const
{
    return controle<QComboBox>("ComboBox1").currentText();
}

void Janela::enviarMensagem()
{
    controle<QPushButton>("btnEnviarMensagens").click();
}

void Janela::enviarNotas()
{
    controle<QPushButton>("btnEnviarNotas").click();
}

void Janela::encerrarAoTerminar(bool encerrar)
{
    controle<QCheckBox>("CheckBox1").setChecked(encerrar);
}

QString Janela::erros() const
{
    return controle<QPlainTextEdit>("Memo2").toPlainText();
}

QTableView& Janela::gradeDosComunicados() const
{
    return controle<QTableView>("gradeDosComunicados");
}

app::ModeloDoQuadro& Janela::comunicados() const
{
    return modelOf<app::ModeloDoQuadro>(gradeDosComunicados(), "gradeDosComunicados");
}

QTableView& Janela::gradeDosLeitores() const
{
    return controle<QTableView>("gradeDosLeitores");
}

app::ModeloDasLeituras& Janela::leitores() const
{
    return modelOf<app::ModeloDasLeituras>(gradeDosLeitores(), "gradeDosLeitores");
}

QString Janela::avisoDasLeituras() const
{
    return texto("falhaDasLeituras");
}

QString Janela::tituloDosLeitores() const
{
    return texto("tituloDosLeitores");
}

QTableView& Janela::gradeDasTurmas() const
{
    return controle<QTableView>("gradeDasTurmas");
}

void Janela::escolherTurmaDasLeituras(const QString& turma)
{
    QComboBox& turmas = controle<QComboBox>("turmaDasLeituras");
    const int indice = turmas.findText(turma);
    if (indice < 0)
        throw std::logic_error("no class " + turma.toStdString() + " in TURMA");
    turmas.setCurrentIndex(indice);
    emit turmas.activated(indice);
}

void Janela::escreverLembrete(const QString& texto)
{
    controle<QPlainTextEdit>("textoDoLembrete").setPlainText(texto);
}

void Janela::lembrarQuemNaoLeu()
{
    controle<QPushButton>("btnLembrar").click();
}

void Janela::gravarListaEmCsv(const QString& arquivo)
{
    controle<app::AbaLeituras>("abaLeituras").escolherArquivosCom([arquivo](const QString&, const QString&) {
        return arquivo;
    });
    controle<QPushButton>("btnGerarCsv").click();
}

void Janela::gravarListaEmPdf(const QString& arquivo)
{
    controle<app::AbaLeituras>("abaLeituras").escolherArquivosCom([arquivo](const QString&, const QString&) {
        return arquivo;
    });
    controle<QPushButton>("btnGerarPdf").click();
}

TGauge& Janela::andamento() const
{
    return controle<TGauge>("Gauge1");
}

TGauge& Janela::andamentoDosComunicados() const
{
    return controle<TGauge>("Gauge2");
}

QSystemTrayIcon& Janela::bandeja() const
{
    return controle<QSystemTrayIcon>("TrayIcon1");
}

void Janela::tocarNaBandeja(QSystemTrayIcon::ActivationReason como)
{
    emit bandeja().activated(como);
}

// Comunicados, aparelhos, notas e falhas

QPlainTextEdit& Janela::campoDaMensagem() const
{
    return controle<QPlainTextEdit>("Memo1");
}

QDateEdit& Janela::dataDeEnvio() const
{
    return controle<QDateEdit>("DateTimePicker1");
}

QComboBox& Janela::caixaDasTurmas() const
{
    return controle<QComboBox>("DBLookupComboBox1");
}

QLineEdit& Janela::campoDoAluno() const
{
    return controle<QLineEdit>("Edit2");
}

void Janela::pesquisarDeNovo()
{
    controle<QPushButton>("Button1").click();
}

QLineEdit& Janela::campoDaPesquisa() const
{
    return controle<QLineEdit>("Edit1");
}

db::Query& Janela::consultaDasTurmas() const
{
    auto* model = dynamic_cast<app::QueryTableModel*>(caixaDasTurmas().model());
    if (!model)
        throw std::logic_error("the box \"DBLookupComboBox1\" shows another kind of model");
    return model->query();
}

void Janela::enviarComunicadosPendentes()
{
    formulario_.guarded([this] { formulario_.EnviarMensagens(); });
}

QPlainTextEdit& Janela::campoDosErros() const
{
    return controle<QPlainTextEdit>("Memo2");
}

} // namespace support
