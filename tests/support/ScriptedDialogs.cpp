/*
 * Plays the user for the program's message boxes. Every box is recorded in shown before whileShown
 * runs; a question then goes on through next, which takes one answer from the front of the queue,
 * so answers must be queued in the order the questions appear.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace support {

void ScriptedDialogs::record(const QString& entry)
{
    shown << entry;
    if (whileShown)
        whileShown();
}

bool ScriptedDialogs::next(const QString& kind, const QString& text)
{
    record(kind + QStringLiteral("|Atenção|") + text);
    if (answers.empty()) {
        // ADD_FAILURE does not stop the test, so the code under test goes on as if the user had
        // said no.
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

bool ScriptedDialogs::ask(const QString& text)
{
    return next(QStringLiteral("ask"), text);
}

bool ScriptedDialogs::confirm(const QString& text)
{
    return next(QStringLiteral("confirm"), text);
}

void ScriptedDialogs::inform(const QString& text)
{
    record(QStringLiteral("inform|Atenção|") + text);
}

void ScriptedDialogs::warn(const QString& text)
{
    record(QStringLiteral("warn|Atenção|") + text);
}

void ScriptedDialogs::error(const QString& title, const QString& text)
{
    record(QStringLiteral("error|%1|%2").arg(title, text));
}

} // namespace support
