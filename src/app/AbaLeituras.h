#pragma once

#include "announcements/Quadro.h"

#include <QString>
#include <QWidget>

class QLabel;
class QTableView;

namespace app {

class Contexto;
class ModeloDoQuadro;
class ModeloDasLeituras;

// The "LEITURAS" tab: the announcements of the last days, how many of the
// guardians' devices each reached and how many read it, and, for the one
// chosen, its students, those who did not read it first. Everything comes
// from the school's own rows of cadcomunicado, where each run writes the
// dates the guardians read them.
class AbaLeituras : public QWidget {
    Q_OBJECT
public:
    AbaLeituras(Contexto& contexto, QWidget* parent);

    // Reads both lists again from the local database; keeps what they
    // showed when it cannot. `falhaDaUltimaExecucao` tells why the last run
    // brought back no read dates, or not all of them.
    void atualizar(const QString& falhaDaUltimaExecucao);
    // The days whose announcements' reads the runs still ask for
    // (Settings::diasDeLeitura): an older announcement says so over its
    // students.
    void acompanharLeituras(int dias) { diasAcompanhados_ = dias; }

private:
    // Fills the lower grid with the students of the upper one's current
    // announcement.
    void mostrarLeituras();

    Contexto& contexto_;
    int diasAcompanhados_ = announcements::diasDoQuadro;
    QLabel* tituloDasLeituras = nullptr; // "COMUNICADOS DOS ÚLTIMOS 30 DIAS"
    QLabel* falhaDasLeituras = nullptr; // why the lists could not be read, when they could not
    QTableView* gradeDosComunicados = nullptr; // the announcements, newest first
    QLabel* tituloDosLeitores = nullptr; // over the chosen announcement's students
    QTableView* gradeDosLeitores = nullptr; // its students, unread first
    ModeloDoQuadro* modeloDoQuadro = nullptr; // the announcements, for gradeDosComunicados
    ModeloDasLeituras* modeloDasLeituras = nullptr; // the chosen one's students, for gradeDosLeitores
};

} // namespace app
