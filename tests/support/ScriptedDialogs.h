#pragma once

#include "program/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace support {

// Message boxes answered by the test. Every box shown is recorded as
// "kind|title|text"; questions take their answers from a queue, and a
// question nobody scripted fails the test.
class ScriptedDialogs : public program::Dialogs {
public:
    bool ask(const QString& text) override;
    bool confirm(const QString& text) override;
    void inform(const QString& text) override;
    void warn(const QString& text) override;
    void error(const QString& title, const QString& text) override;

    void answer(bool yes) { answers.push_back(yes); }

    QStringList shown;
    std::deque<bool> answers;
    // Runs while a box is on screen, as events would.
    std::function<void()> whileShown;

private:
    bool next(const QString& kind, const QString& text);
    void record(const QString& entry);
};

} // namespace support
