#include "app/Dialogs.h"

#include "app/Console.h"

#include <QMessageBox>

namespace app {

namespace {

const QString attention = QStringLiteral("Atenção");

} // namespace

template <typename Question>
bool WatchedDialogs::waitFor(Question question)
{
    ++questionsOpen_;
    try {
        const bool yes = question();
        --questionsOpen_;
        return yes;
    } catch (...) {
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

bool QtDialogs::ask(const QString& text)
{
    return QMessageBox::question(parent_, attention, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool QtDialogs::confirm(const QString& text)
{
    return QMessageBox::question(parent_, applicationTitle_, text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void QtDialogs::inform(const QString& text)
{
    QMessageBox::information(parent_, attention, text);
}

void QtDialogs::warn(const QString& text)
{
    QMessageBox::warning(parent_, attention, text);
}

void QtDialogs::error(const QString& title, const QString& text)
{
    QMessageBox::critical(parent_, title, text);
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
    printLines(stderr, QStringLiteral("Atenção: ") + text);
}

void ConsoleDialogs::error(const QString&, const QString& text)
{
    ++errors;
    printLines(stderr, QStringLiteral("Erro: ") + text);
}

} // namespace app
