#pragma once

#include "Janela.h"
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include "app/UCadAparelho.h"
#include "program/Settings.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace support {

// A window started against fresh test databases, from a stand-in executable
// in a folder of its own, with message boxes the test answers.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    // Creates the window, which runs its start-up.
    TfrmCadAparelho& open();
    // The window opened, as the operator works it.
    Janela janela() { return Janela(*window); }

    QString exePath() const;
    // Writes a configuration file into the executable's folder or the
    // fallback folder.
    void writeExeFile(const QString& name, const QByteArray& content);
    void writeFallbackFile(const QString& name, const QByteArray& content);
    QString fallbackFolder() const;
    // The statements the window's local session has sent so far, this
    // question included.
    long long localQuestions();

    TestDatabases dbs;
    ScriptedDialogs dialogs;
    program::Settings settings;
    // Where the window's run looks for the configuration's files besides
    // the executable's folder; none by default.
    program::ConfigPlaces places;
    bool trayAvailable = true;
    // How often the window asked the program to end.
    int terminations = 0;
    // The unattended cycle's pauses, in milliseconds; none is slept.
    std::vector<int> pauses;
    std::function<void()> duringPause;
    std::unique_ptr<TfrmCadAparelho> window;

private:
    QTemporaryDir exeFolder_;
    QTemporaryDir fallbackFolder_;
    QTemporaryDir dataFolder_;
};

} // namespace support
