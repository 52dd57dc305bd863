/*
 * Builds the dialogs, the environment and the window in that order, then hands control to Qt's
 * event loop, whose exit code it returns.
 */
#include "app/WindowProgram.h"

#include "app/Fonts.h"
#include "app/QtDialogs.h"
#include "app/UCadAparelho.h"
#include "program/Dialogs.h"
#include "program/Environment.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <optional>

namespace app {

int runWindow(QApplication& application)
{
    provideTahoma();

    // Declared before the window so that it outlives it: the window's environment shows its boxes
    // through this object.
    QtDialogs dialogs;
    std::optional<TfrmCadAparelho::Environment> environment = TfrmCadAparelho::Environment::ofThisProgram(dialogs);
    if (!environment)
        return 1;
    environment->trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // Every event loop, the modal boxes' included, ends at once.
    environment->terminate = [] { QCoreApplication::exit(0); };

    TfrmCadAparelho frmCadAparelho(*environment);
    if (frmCadAparelho.terminated())
        return 0;
    dialogs.setParent(&frmCadAparelho);
    dialogs.setApplicationTitle(frmCadAparelho.applicationTitle());
    frmCadAparelho.show();
    return application.exec();
}

} // namespace app
