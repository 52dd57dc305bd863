#pragma once

#include "app/UCadAparelho.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <stdexcept>
#include <string>

class QLabel;
class QTabWidget;
class QTableView;
class TGauge;

namespace app {
class ModeloDasLeituras;
class ModeloDoQuadro;
class QueryTableModel;
} // namespace app

namespace db {
class Query;
} // namespace db

// What the tests of the announcements, the devices, the grades and the
// faults reach.
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace support {

// How the window shows a text: as rich text where the label's format, or
// Qt's guess for a tool tip, takes it for one; and whether an image is drawn
// in it.
struct Aparencia {
    QString texto;
    bool imagem = false;
};
Aparencia dicaComoAparece(const QString& dica);
Aparencia rotuloComoAparece(const QLabel& rotulo);

// The window as the operator works it and sees it. Tests reach the window
// through it alone: the controls are found by their objectName, so a test
// does not care which part of the window holds one.
class Janela {
public:
    explicit Janela(TfrmCadAparelho& formulario)
        : formulario_(formulario)
    {
    }

    // The window itself, for its start-up, its routines and what its last
    // job left.
    TfrmCadAparelho& formulario() const { return formulario_; }

    // Any control by its objectName, for what the actions below do not
    // cover. A control the window does not have fails the test, naming it.
    template <class T = QWidget>
    T& controle(const char* objectName) const
    {
        T* found = formulario_.findChild<T*>(QString::fromLatin1(objectName));
        if (!found)
            throw std::logic_error(std::string("the window has no ") + T::staticMetaObject.className() + " named \""
                                   + objectName + "\"");
        return *found;
    }

    // Whether the window has such a control by that name.
    template <class T = QObject>
    bool temControle(const char* objectName) const
    {
        return formulario_.findChild<T*>(QString::fromLatin1(objectName)) != nullptr;
    }

    // What a control shows as its text: a label's, a button's, a check
    // box's, a menu entry's, a line edit's.
    QString textoDe(const char* objectName) const;

    // The header.
    int anoLetivo() const;
    void escolherAnoLetivo(int ano);
    // The countdown to the next hourly run, as it reads ("01:00:00").
    QString contagem() const;
    // Puts the countdown at that point, as if the hour had gone by so far.
    void acertarContagem(const QString& texto);
    // Ticks or unticks "USAR TEMPORIZADOR" with a click, as the operator
    // does; nothing when it is as asked already.
    void ligarTemporizador(bool ligado);
    bool temporizadorMarcado() const;
    // Whether the countdown's timer runs.
    bool temporizadorAtivo() const;
    // The school's last run beside the countdown, and its details in the
    // label's tool tip, as the tip shows them.
    QString ultimaExecucao() const;
    QString detalheDaUltimaExecucao() const;
    // The header's warning of a configuration file read from where anyone
    // may change it, empty when it is not shown, and its tool tip.
    QString avisoDeConfiguracao() const;
    QString detalheDoAvisoDeConfiguracao() const;
    // The licence: the school's name and its CNPJ.
    QString escola() const;
    QString cnpj() const;

    // The tabs, by their titles.
    QStringList abas() const;
    QString abaAtual() const;
    void escolherAba(const QString& titulo);

    // "CADASTROS": the device list.
    // Types the guardian's name or phone and presses "PESQUISAR".
    void pesquisar(const QString& texto);
    QString textoDaPesquisa() const;
    // "APLICAR TELEFONES NO CADASTRO DE TODOS OS ALUNOS".
    void aplicarTelefones();
    // The list's menu entry for the device of the current row.
    void aplicarImeiDoAparelho();
    // Ctrl+Delete on the list.
    void apagarAparelho();
    QTableView& gradeDosAparelhos() const;
    app::QueryTableModel& modeloDosAparelhos() const;
    db::Query& listaDeAparelhos() const;

    // "COMUNICADOS".
    // Picks the class in "TURMAS" and closes the list, as the operator does.
    void escolherTurma(const QString& nome);
    QString turmaEscolhida() const;
    QStringList turmas() const;
    // Types part of a student's name into "DIGITE O NOME DO ALUNO".
    void filtrarAlunos(const QString& texto);
    // "QUANTIDADE: ...", the students listed.
    QString quantidade() const;
    QTableView& gradeDosAlunos() const;
    app::QueryTableModel& modeloDosAlunos() const;
    db::Query& alunos() const;
    void escreverMensagem(const QString& texto);
    QString mensagem() const;
    // "LIMPAR MENSAGEM".
    void limparMensagem();
    // "ENVIO IMEDIATO" or "DATA PROGRAMADA".
    void escolherOpcaoDeEnvio(const QString& opcao);
    QString opcaoDeEnvio() const;
    // "ENVIAR MENSAGEM".
    void enviarMensagem();
    // The picture of a listed student: its row's "VER O RETRATO DO ALUNO",
    // or a double click on the row (JanelaDoAluno.cpp).
    void verRetratoDoAluno(const QString& codcli, bool duploClique = false);
    // The picture's dialog, when one is open, and its parts' texts as shown:
    // the sentence, the student, the phones, the grades, the announcements.
    bool retratoAberto() const;
    QStringList retratoDoAluno() const;
    void fecharRetrato();

    // "ENVIAR NOTAS".
    // "ENVIAR NOTAS PARA A NUVEM".
    void enviarNotas();
    // "Encerrar o sistema ao terminar".
    void encerrarAoTerminar(bool encerrar);
    // The INSERT of each grade the cloud refused, under "ERROS".
    QString erros() const;

    // "LEITURAS".
    QTableView& gradeDosComunicados() const;
    app::ModeloDoQuadro& comunicados() const;
    QTableView& gradeDosLeitores() const;
    app::ModeloDasLeituras& leitores() const;
    // Why the lists could not be read, or what the last run could not bring.
    QString avisoDasLeituras() const;
    // The title over the chosen announcement's students.
    QString tituloDosLeitores() const;

    // The progress bars: the IMEIs' and the grades' at the bottom, the
    // announcements' under "ENVIAR MENSAGEM".
    TGauge& andamento() const;
    TGauge& andamentoDosComunicados() const;

    // The notification area icon.
    QSystemTrayIcon& bandeja() const;
    // A press of the icon, as the notification area tells it.
    void tocarNaBandeja(QSystemTrayIcon::ActivationReason como);

private:
    QString texto(const char* rotulo) const;

    TfrmCadAparelho& formulario_;

public:
    // Comunicados, aparelhos, notas e falhas
    // "MENSAGEM", for typing into it key by key.
    QPlainTextEdit& campoDaMensagem() const;
    // "DT.ENVIO", the day a scheduled announcement goes.
    QDateEdit& dataDeEnvio() const;
    // "TURMAS", for opening and closing its list as the operator does.
    QComboBox& caixaDasTurmas() const;
    // "DIGITE O NOME DO ALUNO", for typing into it key by key.
    QLineEdit& campoDoAluno() const;
    // "PESQUISAR" pressed with whatever the search holds, and the search
    // itself, for typing without pressing.
    void pesquisarDeNovo();
    QLineEdit& campoDaPesquisa() const;
    // The classes "TURMAS" offers, as read from the school's database.
    db::Query& consultaDasTurmas() const;
    // The upload of the pending announcements on its own, as the hourly run
    // does it between its other jobs; what it raises is shown in a box.
    void enviarComunicadosPendentes();
    // "ERROS", for writing into it as if a publication had left something.
    QPlainTextEdit& campoDosErros() const;
};

} // namespace support
