// Minimising to the notification area and coming back from it.

#include "app/Bandeja.h"
#include "app/UCadAparelho.h"

void TfrmCadAparelho::ApplicationEvents1Minimize()
{
    // Without a notification area a hidden window could never come back:
    // it stays minimised on the taskbar instead.
    if (!environment_.trayAvailable)
        return;
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    bandeja_->mostrar();
}

void TfrmCadAparelho::TrayIcon1Click()
{
    bandeja_->avisar();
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
