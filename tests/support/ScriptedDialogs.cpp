#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace support {

bool ScriptedDialogs::next(const QString& kind, const QString& text)
{
    shown << kind + QStringLiteral("|Atenção|") + text;
    if (answers.empty()) {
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
    shown << QStringLiteral("inform|Atenção|") + text;
}

void ScriptedDialogs::warn(const QString& text)
{
    shown << QStringLiteral("warn|Atenção|") + text;
}

void ScriptedDialogs::error(const QString& title, const QString& text)
{
    shown << QStringLiteral("error|%1|%2").arg(title, text);
}

} // namespace support
