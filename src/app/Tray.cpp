// Minimising to the notification area and coming back from it.

#include "app/UCadAparelho.h"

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

void TfrmCadAparelho::createTray()
{
    TrayIcon1 = new QSystemTrayIcon(trayPicture(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(applicationTitle());
    setWindowIcon(TrayIcon1->icon());
    // The notification area tells a double click of the left button only; one
    // of the right or middle button comes as two presses of it in a row.
    auto lastPress = std::make_shared<std::pair<QSystemTrayIcon::ActivationReason, QElapsedTimer>>();
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this, lastPress](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            guarded([this] { TrayIcon1Click(); });
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            guarded([this] { TrayIcon1DblClick(); });
        } else if (reason == QSystemTrayIcon::Context || reason == QSystemTrayIcon::MiddleClick) {
            auto& [previous, since] = *lastPress;
            const bool twice = previous == reason && since.isValid()
                            && since.elapsed() <= QApplication::doubleClickInterval();
            previous = reason;
            since.start();
            if (twice) {
                since.invalidate();
                guarded([this] { TrayIcon1DblClick(); });
            }
        }
    });
}

void TfrmCadAparelho::ApplicationEvents1Minimize()
{
    // Without a notification area a hidden window could never come back:
    // it stays minimised on the taskbar instead.
    if (!environment_.trayAvailable)
        return;
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon1->setVisible(true);
    TrayIcon1->showMessage(balloonTitle, balloonText, QSystemTrayIcon::NoIcon, 10'000);
}

void TfrmCadAparelho::TrayIcon1Click()
{
    TrayIcon1->showMessage(balloonTitle, balloonText, QSystemTrayIcon::NoIcon, 10'000);
}

void TfrmCadAparelho::TrayIcon1DblClick()
{
    if (!jobRunning())
        lerUltimaExecucao();
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}
