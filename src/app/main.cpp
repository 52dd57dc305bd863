// Peraluz: the program's entry.

#include "app/Dialogs.h"
#include "app/Settings.h"
#include "app/UCadAparelho.h"

#include <QApplication>
#include <QFileInfo>
#include <QSystemTrayIcon>

// The settings come from the executable's folder, not the working directory, so a shortcut started
// elsewhere reads the same ones.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString exePath = QCoreApplication::applicationFilePath();

    // Must outlive the window, which shows its boxes through it; locals are destroyed in reverse
    // order.
    app::QtDialogs dialogs;
    TfrmCadAparelho::Environment environment;
    environment.settings = app::Settings::load(QFileInfo(exePath).absolutePath());
    environment.dialogs = &dialogs;
    environment.exePath = exePath;
    environment.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // Every event loop, the modal boxes' included, ends at once.
    environment.terminate = [] { QCoreApplication::exit(0); };

    TfrmCadAparelho frmCadAparelho(environment);
    if (frmCadAparelho.terminated())
        return 0;
    // Possible only once the window exists, so boxes shown during its construction appear without
    // this parent and title.
    dialogs.setParent(&frmCadAparelho);
    dialogs.setApplicationTitle(frmCadAparelho.applicationTitle());
    frmCadAparelho.show();
    return application.exec();
}
