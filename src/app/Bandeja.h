#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace app {

// The icon in the notification area, while the window is minimised into it.
class Bandeja : public QObject {
    Q_OBJECT
public:
    explicit Bandeja(const QString& dica, QObject* parent);

    QIcon icone() const;
    void setDica(const QString& dica);
    // Shows the icon and tells how to bring the window back.
    void mostrar();
    // Tells it again.
    void avisar();
    // Tells, beside the clock, that a run failed: the icon shows, with the
    // window open or not.
    void avisarFalha(const QString& texto);

signals:
    void clicado();
    // A double click of the left button, or two presses of another in a row.
    void duploClique();
    // A failure was told beside the clock, in these words.
    void falhaAvisada(const QString& texto);

private:
    QSystemTrayIcon* TrayIcon1 = nullptr;
};

} // namespace app
