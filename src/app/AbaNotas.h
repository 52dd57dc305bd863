#pragma once

#include "app/AndamentoDaJanela.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace app {

// The "ENVIAR NOTAS" tab: the grades' publication, the student, subject and
// class of the last grade sent, and the grades the cloud refused.
class AbaNotas : public QWidget, public MostradorDeAndamento {
    Q_OBJECT
public:
    explicit AbaNotas(QWidget* parent);

    // Whether the program ends after a publication started here.
    bool encerrarAoTerminar() const;
    void limparRotulos();
    // Whether the operator may publish: not while the hourly run is on.
    void setLivre(bool livre);

    // The publication's gauge is the status bar's: nothing here.
    void inicio(int total) override;
    void posicao(int posicao) override;
    // The last grade sent, a line per label.
    void rotulos(const QStringList& linhas) override;
    // A grade's INSERT the cloud refused, into the list of errors.
    void recusada(const QStringList& comando) override;

signals:
    void enviarPedido();

private:
    QPushButton* btnEnviarNotas = nullptr; // "ENVIAR NOTAS PARA A NUVEM"
    QCheckBox* CheckBox1 = nullptr; // ends the program after a publication
    QLabel* Label12 = nullptr; // the student of the last grade sent
    QLabel* Label13 = nullptr; // the subject of the last grade sent
    QLabel* Label14 = nullptr; // the class of the last grade sent
    QLabel* Label16 = nullptr; // "ERROS"
    QPlainTextEdit* Memo2 = nullptr; // the INSERT of each grade the cloud refused
};

} // namespace app
