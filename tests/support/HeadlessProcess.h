#pragma once

#include "db/ConnectionSettings.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace support {

// The real program, run without a window as a scheduler starts it, with a
// peraluz.ini of the test's own in a folder of its own.
class HeadlessProcess {
public:
    struct Timeouts {
        unsigned connect;
        unsigned read;
        unsigned write;
    };

    struct Result {
        bool finished = false;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
        int exitCode = 0;
        // What the program wrote, each line without the date and time it
        // starts with.
        QString out;
        QString err;
        // Lines of either that did not start with a date and time.
        int unstampedLines = 0;
    };

    explicit HeadlessProcess(QString executable);

    // The program the tests run: the one PERALUZ_TEST_EXECUTABLE names (an
    // installed copy, say), else the one built beside the tests.
    static QString programUnderTest(const QString& built);

    // Whether the folder for the configuration could be made.
    bool valid() const;
    QString folder() const;
    QString configPath() const;

    // Writes peraluz.ini for these connections; false if it could not.
    bool configure(const db::ConnectionSettings& local, const db::ConnectionSettings& cloud, Timeouts timeouts);

    // Runs the program on the configuration, without any display, and waits
    // for it at most `timeout`.
    Result run(const QStringList& arguments, std::chrono::milliseconds timeout) const;

    // The same in two steps, for a test that acts while the program runs:
    // start() returns at once, finish() waits as run() does.
    void start(const QStringList& arguments);
    Result finish(std::chrono::milliseconds timeout);
    // Ends the running program at once, as a power cut or SIGKILL would.
    void kill();

    // Called on the process just before it starts, after its environment is
    // set: a test may send its output to files or add to its environment.
    std::function<void(QProcess&)> beforeStart;

#ifndef Q_OS_WIN
    // Runs it the same way, and the first time `ready` holds (it is asked
    // every few milliseconds while the program runs) sends it the signals in
    // `requests`, one right after the other, as systemd or a person at the
    // prompt would; then runs `afterwards`, if given (a test lets go of what
    // held the program where the signals were to find it).
    Result runAndSignal(const QStringList& arguments, std::chrono::milliseconds timeout,
                        const std::function<bool()>& ready, const std::vector<int>& requests,
                        const std::function<void()>& afterwards = {}) const;
#endif

private:
    void start(QProcess& peraluz, const QStringList& arguments) const;
    static Result finish(QProcess& peraluz, bool finished);

    QString executable_;
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> running_;
};

} // namespace support
