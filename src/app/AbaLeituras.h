#pragma once

#include "announcements/Comunicados.h"
#include "announcements/NaoLeram.h"
#include "announcements/Quadro.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace app {

class Contexto;
class ModeloDoQuadro;
class ModeloDasLeituras;
class ModeloDasTurmas;

// The "LEITURAS" tab: the announcements of the last days, how many of the
// guardians' devices each reached and how many read it, and, for the one
// chosen, its students, those who did not read it first, and its reads by
// class; all of them or those of one class. From the chosen one, a reminder
// to those who have not read it, and the list of families to call, to a PDF
// or a spreadsheet. Everything comes from the school's own rows of
// cadcomunicado, where each run writes the dates the guardians read them.
class AbaLeituras : public QWidget {
    Q_OBJECT
public:
    AbaLeituras(Contexto& contexto, QWidget* parent);

    // Reads the lists again from the local database; keeps what they
    // showed when it cannot. `falhaDaUltimaExecucao` tells why the last run
    // brought back no read dates, or not all of them.
    void atualizar(const QString& falhaDaUltimaExecucao);
    // The days whose announcements' reads the runs still ask for
    // (Settings::diasDeLeitura): an older announcement says so over its
    // students, and gets no reminder.
    void acompanharLeituras(int dias) { diasAcompanhados_ = dias; }
    int diasAcompanhados() const { return diasAcompanhados_; }

    // The school year's classes, read again for the class filter.
    void prepararTurmas();

    // What the reminder button asks the window to queue.
    std::optional<announcements::LinhaDoQuadro> escolhida() const;
    announcements::FiltroDeTurma filtro() const;
    QString textoDoLembrete() const;
    announcements::ModoDeEnvio envioDoLembrete() const;
    QDate dataDoLembrete() const;

    // Where the list goes: asks the operator for a file (a save dialog);
    // tests answer it. Empty: the operator gave up.
    using EscolhaDeArquivo = std::function<QString(const QString& titulo, const QString& filtro)>;
    void escolherArquivosCom(EscolhaDeArquivo escolha) { escolhaDeArquivo_ = std::move(escolha); }

signals:
    void lembrarPedido();

private:
    void criarFiltro();
    void criarLembrete();
    // Reads the board again (`conferido`: as trusted since the tab opened,
    // for a class chosen) and the chosen announcement's students.
    void mostrarQuadro(const QString& falhaDaUltimaExecucao, bool conferido);
    // Fills the lower grids with the students of the upper one's current
    // announcement, and the reminder's text.
    void mostrarLeituras();
    // The list of families to call of the chosen announcement; empty with
    // a reason beside the lists when it cannot be read.
    std::optional<std::vector<announcements::FamiliaAChamar>> familiasAChamar();
    void gravarCsv();
    void gravarPdf();
    void avisar(const QString& texto, const QString& dica = {});

    Contexto& contexto_;
    int diasAcompanhados_ = announcements::diasDoQuadro;
    bool quadroConferido_ = false; // the board shown is the kept one, trusted as the tab opened
    EscolhaDeArquivo escolhaDeArquivo_;
    QLabel* tituloDasLeituras = nullptr; // "COMUNICADOS DOS ÚLTIMOS 30 DIAS"
    QLabel* falhaDasLeituras = nullptr; // why the lists could not be read, when they could not
    QComboBox* turmaDasLeituras = nullptr; // the class filter, << TODAS >> first
    QTableView* gradeDosComunicados = nullptr; // the announcements, newest first
    QLabel* tituloDosLeitores = nullptr; // over the chosen announcement's students
    QTableView* gradeDosLeitores = nullptr; // its students, unread first
    QLabel* tituloDasTurmas = nullptr; // over its reads by class
    QTableView* gradeDasTurmas = nullptr; // its reads by class
    QPlainTextEdit* textoDoLembrete_ = nullptr; // "Lembrete: " and the chosen one's text, editable
    QComboBox* envioDoLembrete_ = nullptr; // ENVIO IMEDIATO, DATA PROGRAMADA
    QDateEdit* dataDoLembrete_ = nullptr;
    QPushButton* btnLembrar = nullptr; // LEMBRAR QUEM NÃO LEU
    QLabel* recusaDoLembrete = nullptr; // why the chosen one gets no reminder
    QPushButton* btnGerarPdf = nullptr;
    QPushButton* btnGerarCsv = nullptr;
    ModeloDoQuadro* modeloDoQuadro = nullptr; // the announcements, for gradeDosComunicados
    ModeloDasLeituras* modeloDasLeituras = nullptr; // the chosen one's students, for gradeDosLeitores
    ModeloDasTurmas* modeloDasTurmas = nullptr; // its reads by class, for gradeDasTurmas
};

} // namespace app
