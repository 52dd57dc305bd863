#pragma once

#include "announcements/Comunicados.h"
#include "announcements/Fila.h"
#include "app/AndamentoDaJanela.h"
#include "db/Query.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QMenu;
class QPushButton;
class QTableView;
class TGauge;
class TLookupComboBox;

namespace app {

class Contexto;
class QueryTableModel;

// The "COMUNICADOS" tab: an announcement as typed, how and when it goes,
// and the students whose guardians get it, listed by class and name.
class AbaComunicados : public QWidget, public MostradorDeAndamento {
    Q_OBJECT
public:
    AbaComunicados(Contexto& contexto, QWidget* parent);
    ~AbaComunicados() override;

    // The class list of a school year, every class first; opened apart, so
    // that a failure to read it can be told as the window's start-up tells it.
    void prepararTurmas(const QString& periodoLetivo);
    void abrirTurmas();
    // Lists the students of the chosen class whose name has what was typed.
    void selecionarAlunos();
    // The students listed now. A list whose last opening failed is no list:
    // this raises.
    std::vector<announcements::Destinatario> alunosListados();

    bool mensagemVazia() const;
    // The announcement's lines as typed, joined by line feeds.
    QString mensagem() const;
    void limparMensagem();
    announcements::ModoDeEnvio envio() const;
    QDate dataProgramada() const;
    // Whether the operator may send: not while the hourly run is on.
    void setLivre(bool livre);

    // The announcements' progress, on this tab's gauge.
    void inicio(int total) override;
    void posicao(int posicao) override;

signals:
    // The name typed changed.
    void nomeMudou();
    // The class list closed on a class.
    void turmaEscolhida();
    void enviarPedido();
    // The picture of a listed student, by its code: a double click on its
    // row, or the row's context menu.
    void retratoPedido(const QString& codcli);

private:
    void ComboBox1Change();
    void Button4Click();
    void qryAlunosAfterOpen();
    void selectClass(qint64 key);

    Contexto& contexto_;
    db::Query qryAlunos;
    db::Query qryTurmas;
    QWidget* Panel4 = nullptr; // the announcement and its students
    QLabel* Label3 = nullptr; // "TURMAS"
    TLookupComboBox* DBLookupComboBox1 = nullptr; // the class whose students are listed
    QLabel* Label4 = nullptr; // "DIGITE O NOME DO ALUNO"
    QLineEdit* Edit2 = nullptr; // part of the students' names to list
    QLabel* Label6 = nullptr; // "QUANTIDADE: ", the students listed
    QLabel* Label11 = nullptr; // "OPÇÕES DE ENVIO"
    QComboBox* ComboBox1 = nullptr; // sent at once or on a date
    QLabel* Label10 = nullptr; // "DT.ENVIO"
    QDateEdit* DateTimePicker1 = nullptr; // the date a scheduled announcement goes
    QPushButton* btnEnviarMensagens = nullptr; // "ENVIAR MENSAGEM"
    TGauge* Gauge2 = nullptr; // the announcements' progress
    QWidget* Panel5 = nullptr; // the announcement's text
    QLabel* Label5 = nullptr; // "MENSAGEM"
    QPlainTextEdit* Memo1 = nullptr; // the announcement as typed
    QPushButton* Button4 = nullptr; // "LIMPAR MENSAGEM"
    QTableView* DBGrid2 = nullptr; // the students listed (qryAlunos)
    QueryTableModel* DataSource2 = nullptr; // qryAlunos for DBGrid2
    QMenu* menuDoAluno = nullptr; // DBGrid2's context menu
    QAction* verRetratoDoAluno = nullptr; // the picture of the student of the current row
    QueryTableModel* DataSource3 = nullptr; // qryTurmas for DBLookupComboBox1
};

} // namespace app
