#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTimer;

namespace app {

// The header: the school year, the hourly run's switch and countdown, the
// school's last run, and whom the program is licensed to.
class Cabecalho : public QWidget {
    Q_OBJECT
public:
    explicit Cabecalho(QWidget* parent);

    // The school year every job works on, as typed.
    QString periodoLetivo() const;
    void setPeriodoLetivo(int ano);
    // Whether the operator may change the year: not while the hourly run is on.
    void setLivre(bool livre);

    bool temporizadorLigado() const;
    // Starts or stops the countdown's second.
    void ligarTemporizador(bool ligado);
    // The countdown, "hh:mm:ss".
    QString contagem() const;
    void setContagem(const QString& contagem);

    // The short form of the school's last run; the tooltip tells it all.
    void mostrarUltimaExecucao(const QString& resumo, const QString& inteira);
    // The configuration's files read from where anyone may change them,
    // with what the program says of each in the tooltip; nothing shown
    // without any.
    void mostrarAvisos(const QStringList& arquivos, const QStringList& avisos);
    // Whom the program is licensed to.
    void mostrarNomeDaEscola(const QString& fantasia);
    void mostrarCnpjDaEscola(const QString& cnpj);

signals:
    // The operator clicked "USAR TEMPORIZADOR".
    void temporizadorClicado();
    // Another second of the countdown.
    void segundo();

private:
    QLabel* Label2 = nullptr; // "PERÍODO LETIVO"
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* CheckBox2 = nullptr; // "USAR TEMPORIZADOR"
    QLabel* Label15 = nullptr; // the countdown
    QLabel* ultimaExecucao = nullptr; // "Última: ...", of any machine
    QLabel* avisoDeConfiguracao = nullptr; // "AVISO: C:\bkp\sys.txt", beside the switch
    QLabel* Label7 = nullptr; // "LICENCIADO PARA:"
    QLabel* Label8 = nullptr; // the school's name
    QLabel* Label9 = nullptr; // the school's CNPJ
    QTimer* Timer1 = nullptr; // the countdown's second
};

} // namespace app
