/*
 * Passes boxes on to another Dialogs while counting the questions still open, or prints them to
 * the console and answers No. Questions run inside waitFor(), whose count questionOpen() reads.
 */
#include "program/Dialogs.h"

#include "program/Console.h"

namespace program {

template <typename Question>
bool WatchedDialogs::waitFor(Question question)
{
    // A count and not a flag: when a question opened during another one ends, the outer one still
    // counts.
    ++questionsOpen_;
    try {
        const bool yes = question();
        --questionsOpen_;
        return yes;
    } catch (...) {
        // Without this, a box that throws would leave questionOpen() true for good.
        --questionsOpen_;
        throw;
    }
}

bool WatchedDialogs::ask(const QString& text)
{
    return waitFor([&] { return shown_.ask(text); });
}

bool WatchedDialogs::confirm(const QString& text)
{
    return waitFor([&] { return shown_.confirm(text); });
}

bool ConsoleDialogs::ask(const QString& text)
{
    warn(text);
    return false;
}

bool ConsoleDialogs::confirm(const QString& text)
{
    return ask(text);
}

void ConsoleDialogs::inform(const QString& text)
{
    printLines(stdout, text);
}

void ConsoleDialogs::warn(const QString& text)
{
    printLines(stderr, QStringLiteral("Atenção: ") + text, Priority::Warning);
}

void ConsoleDialogs::error(const QString&, const QString& text)
{
    ++errors;
    printLines(stderr, QStringLiteral("Erro: ") + text);
}

} // namespace program
