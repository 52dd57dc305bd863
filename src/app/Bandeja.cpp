// Minimising to the notification area and coming back from it.

#include "app/Bandeja.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <memory>
#include <utility>

namespace {

const QString balloonTitle = QStringLiteral("PERALUZ");
const QString balloonText = QStringLiteral("DUPLO CLIQUE PRA MAXIMIZAR A TELA");

// Draws the icon in code, a bold letter on a navy disc over a transparent square, so no image file
// has to be found at run time.
QIcon trayPicture()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 0, 128));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(QColor(255, 255, 128));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("P"));
    return QIcon(picture);
}

} // namespace

namespace app {

Bandeja::Bandeja(const QString& dica, QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("bandeja"));
    TrayIcon1 = new QSystemTrayIcon(trayPicture(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(dica);
    // The notification area tells a double click of the left button only; one
    // of the right or middle button comes as two presses of it in a row.
    auto lastPress = std::make_shared<std::pair<QSystemTrayIcon::ActivationReason, QElapsedTimer>>();
    // The lambda owns the last press through the shared pointer, so it lasts from one activation
    // to the next for as long as the connection does.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this, lastPress](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            emit clicado();
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            emit duploClique();
        } else if (reason == QSystemTrayIcon::Context || reason == QSystemTrayIcon::MiddleClick) {
            auto& [previous, since] = *lastPress;
            // The timer starts out invalid, so the first press can never count as the second of a
            // pair. A right press followed by a middle one doesn't pair either, since the reasons
            // differ.
            const bool twice = previous == reason && since.isValid()
                            && since.elapsed() <= QApplication::doubleClickInterval();
            previous = reason;
            since.start();
            if (twice) {
                // Ends the pair, so that a third quick press starts a new one. With an interval of
                // 400 ms, right presses at 0, 200 and 300 ms emit duploClique once, at 200; a
                // fourth at 400 would emit it again.
                since.invalidate();
                emit duploClique();
            }
        }
    });
}

QIcon Bandeja::icone() const
{
    return TrayIcon1->icon();
}

void Bandeja::setDica(const QString& dica)
{
    TrayIcon1->setToolTip(dica);
}

void Bandeja::mostrar()
{
    TrayIcon1->setVisible(true);
    avisar();
}

void Bandeja::avisar()
{
    TrayIcon1->showMessage(balloonTitle, balloonText, QSystemTrayIcon::NoIcon, 10'000);
}

void Bandeja::avisarFalha(const QString& texto)
{
    // The icon has to be visible before the message, which is shown from it; a failure may come
    // while the window is open and the icon hidden.
    TrayIcon1->setVisible(true);
    TrayIcon1->showMessage(balloonTitle, texto, QSystemTrayIcon::Warning, 30'000);
    // Emitted whether or not the desktop really displayed the balloon, which the system may
    // suppress.
    emit falhaAvisada(texto);
}

} // namespace app
