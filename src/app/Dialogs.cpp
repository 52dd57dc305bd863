/*
 * Delivers the program's messages in three ways behind one interface: as Qt boxes, as lines on the
 * console, or through another Dialogs while counting the questions that wait. The Qt boxes all
 * pass through show(), which blocks until the box is closed. The console has nobody to wait for,
 * so a question there is printed as a warning and answered with false.
 */
#include "app/Dialogs.h"

#include "app/Console.h"

#include <QMessageBox>

namespace app {

namespace {

const QString attention = QStringLiteral("Atenção");

} // namespace

// A count rather than a flag, because a waiting box lets events through and a second question may
// open over the first: the count goes 1, 2, 1, and questionOpen() stays true until the outer one
// is answered. An exception lowers it too before travelling on, or a question would seem open for
// good.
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

// Every box shows its text as plain text: much of it comes from a server
// (its error messages, values of the school's rows), and the toolkit would
// take text that looks like HTML for HTML, with links to click.
QMessageBox::StandardButton QtDialogs::show(QMessageBox::Icon icon, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, title, text, buttons, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(byDefault);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool QtDialogs::ask(const QString& text)
{
    return show(QMessageBox::Question, attention, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool QtDialogs::confirm(const QString& text)
{
    // Cancel is the default button, unlike the Yes of ask(), so that pressing Enter alone does not
    // confirm.
    return show(QMessageBox::Question, applicationTitle_, text, QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void QtDialogs::inform(const QString& text)
{
    show(QMessageBox::Information, attention, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::warn(const QString& text)
{
    show(QMessageBox::Warning, attention, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::error(const QString& title, const QString& text)
{
    show(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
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
    // The priority is passed because a line on standard error would otherwise count as an error.
    printLines(stderr, QStringLiteral("Atenção: ") + text, Priority::Warning);
}

void ConsoleDialogs::error(const QString&, const QString& text)
{
    ++errors;
    printLines(stderr, QStringLiteral("Erro: ") + text);
}

} // namespace app
