#include "app/QtDialogs.h"

namespace app {

namespace {

const QString attention = QStringLiteral("Atenção");

} // namespace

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

} // namespace app
