#pragma once

#include <QString>

namespace program {

// Every message box Peraluz shows goes through here, so that tests can
// answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // "Atenção", question icon, Yes and No; true for Yes.
    virtual bool ask(const QString& text) = 0;
    // A confirmation with OK and Cancel under the application's title; true for OK.
    virtual bool confirm(const QString& text) = 0;
    // "Atenção", information icon, OK.
    virtual void inform(const QString& text) = 0;
    // "Atenção", warning icon, OK.
    virtual void warn(const QString& text) = 0;
    // An error no handler caught: error icon, OK, under the given title.
    virtual void error(const QString& title, const QString& text) = 0;
};

// Shows every box through another, and knows while a question waits for its
// answer: a box lets timer events through, and the window must not start
// work under a question whose answer is still to come.
class WatchedDialogs : public Dialogs {
public:
    explicit WatchedDialogs(Dialogs& shown)
        : shown_(shown)
    {
    }
    bool questionOpen() const { return questionsOpen_ > 0; }

    bool ask(const QString& text) override;
    bool confirm(const QString& text) override;
    void inform(const QString& text) override { shown_.inform(text); }
    void warn(const QString& text) override { shown_.warn(text); }
    void error(const QString& title, const QString& text) override { shown_.error(title, text); }

private:
    template <typename Question>
    bool waitFor(Question question);

    Dialogs& shown_;
    int questionsOpen_ = 0;
};

// Where nobody can answer (a scheduler's run, a tool): questions get No,
// information goes to standard output, warnings and errors to standard
// error, and errors are counted.
class ConsoleDialogs : public Dialogs {
public:
    bool ask(const QString& text) override;
    bool confirm(const QString& text) override;
    void inform(const QString& text) override;
    void warn(const QString& text) override;
    void error(const QString& title, const QString& text) override;

    int errors = 0;
};

} // namespace program
