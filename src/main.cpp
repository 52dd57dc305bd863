// Peraluz: the program's entry.

#include "app/WindowProgram.h"
#include "cycle/Headless.h"
#include "program/Console.h"
#include "program/Translations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The run for a scheduler needs no display. The console build
    // (peraluz-ciclo.exe) never opens the window: without options it says
    // what it takes.
#ifdef PERALUZ_CONSOLE_ONLY
    const bool headless = true;
#else
    const bool headless = cycle::wantsHeadless(argc, argv);
#endif
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (headless) {
        // Started from a prompt, the run shows there what it does (the
        // console build has the prompt's console already).
        program::useParentConsole();
        // A scheduler's log gets Peraluz's own lines, not the toolkit's
        // remarks about the missing desktop.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                program::printLines(stderr, message);
        });
    }
    QApplication application(argc, argv);
    program::usePortuguese(application);
    if (headless)
        return cycle::runHeadless(QCoreApplication::arguments());
    return app::runWindow(application);
}
