#pragma once

#include "program/Dialogs.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace app {

// The real boxes, modal over the window.
class QtDialogs : public program::Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr)
        : parent_(parent)
    {
    }
    void setParent(QWidget* parent) { parent_ = parent; }
    void setApplicationTitle(const QString& title) { applicationTitle_ = title; }

    bool ask(const QString& text) override;
    bool confirm(const QString& text) override;
    void inform(const QString& text) override;
    void warn(const QString& text) override;
    void error(const QString& title, const QString& text) override;

private:
    QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault);

    QWidget* parent_;
    QString applicationTitle_;
};

} // namespace app
