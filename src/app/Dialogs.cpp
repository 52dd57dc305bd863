#include "app/Dialogs.h"

#include <QMessageBox>

namespace app {

namespace {

const QString attention = QStringLiteral("Atenção");

} // namespace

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

} // namespace app
