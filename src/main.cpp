// Peraluz: the program's entry.

#include "cycle/Headless.h"
#include "program/Console.h"
#include "program/Translations.h"

#ifndef PERALUZ_CONSOLE_ONLY
#include "app/WindowProgram.h"

#include <QApplication>
#endif

#include <QCoreApplication>

#include <cstdio>

namespace {

// The run for a scheduler, the prompt or a monitor: no display, no window's
// toolkit. Started from a prompt, it shows there what it does (the console
// build has the prompt's console already).
int runWithoutWindow(int argc, char* argv[])
{
    program::useParentConsole();
    // A scheduler's log gets Peraluz's own lines, not the toolkit's remarks.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            program::printLines(stderr, message);
    });
    QCoreApplication application(argc, argv);
    program::usePortuguese(application);
    return cycle::runHeadless(QCoreApplication::arguments());
}

} // namespace

int main(int argc, char* argv[])
{
    // The console build (peraluz-ciclo.exe) never opens the window: without
    // options it says what it takes.
#ifdef PERALUZ_CONSOLE_ONLY
    return runWithoutWindow(argc, argv);
#else
    if (cycle::wantsHeadless(argc, argv))
        return runWithoutWindow(argc, argv);
    QApplication application(argc, argv);
    program::usePortuguese(application);
    return app::runWindow(application);
#endif
}
