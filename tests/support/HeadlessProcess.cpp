#include "HeadlessProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <utility>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace support {

namespace {

// The text without the "yyyy-MM-dd HH:mm:ss " at the start of each line;
// lines without one are counted.
QString unstamped(const QString& text, int& unstampedLines)
{
    // The match takes in the blank after the time, 20 characters in all: "2024-05-01 10:00:00
    // done" becomes "done".
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Text that ends in a line break splits into one more, empty piece: "a\n" gives "a" and
        // "". That piece is not a line and is not counted, while a blank line further up is.
        if (i + 1 == lines.size() && lines[i].isEmpty())
            break;
        const QRegularExpressionMatch match = stamp.match(lines[i]);
        if (match.hasMatch())
            lines[i].remove(0, match.capturedLength());
        else
            ++unstampedLines;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

HeadlessProcess::HeadlessProcess(QString executable)
    : executable_(std::move(executable))
{
}

QString HeadlessProcess::programUnderTest(const QString& built)
{
    const QString chosen = qEnvironmentVariable("PERALUZ_TEST_EXECUTABLE");
    return chosen.isEmpty() ? built : chosen;
}

bool HeadlessProcess::valid() const
{
    return folder_.isValid();
}

QString HeadlessProcess::folder() const
{
    return folder_.path();
}

QString HeadlessProcess::configPath() const
{
    return QDir(folder_.path()).filePath(QStringLiteral("peraluz.ini"));
}

bool HeadlessProcess::configure(const db::ConnectionSettings& local, const db::ConnectionSettings& cloud,
                                Timeouts timeouts)
{
    // The first arg() fills the nine lowest markers, %1 to %9, and the second %10 to %15. The
    // numbers decide which value goes where, not the position in the text: tls takes %15 although
    // it stands before the timeouts, %12 to %14.
    QFile ini(configPath());
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // Passwords in quotes, which keep blanks at their ends.
    ini.write(QStringLiteral("[local]\nserver=%1\nport=%2\ndatabase=%3\nuser=%4\npassword=\"%5\"\npassword2=\n"
                             "configFolder=%6\n[cloud]\nserver=%7\nport=%8\ndatabase=%9\nuser=%10\npassword=\"%11\"\n"
                             "tls=%15\n[timeouts]\nconnect=%12\nread=%13\nwrite=%14\n")
                  .arg(local.server, QString::number(local.port), local.database, local.user, local.password,
                       folder_.path(), cloud.server, QString::number(cloud.port), cloud.database)
                  .arg(cloud.user, cloud.password, QString::number(timeouts.connect), QString::number(timeouts.read),
                       QString::number(timeouts.write), cloud.tls ? QStringLiteral("sim") : QStringLiteral("não"))
                  .toUtf8());
    ini.close();
    return true;
}

void HeadlessProcess::start(QProcess& peraluz, const QStringList& arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PERALUZ_CONFIG"), configPath());
    // What the program keeps between runs stays with this test.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(folder()).filePath(QStringLiteral("dados")));
    // A desktop session or the test run may have set these, and the child would inherit them.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    peraluz.setProcessEnvironment(environment);
    if (beforeStart)
        beforeStart(peraluz);
    peraluz.start(executable_, arguments);
}

HeadlessProcess::Result HeadlessProcess::finish(QProcess& peraluz, bool finished)
{
    Result result;
    result.finished = finished;
    // Windows' line ends (CR LF) read as the one line break.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    // Both calls add to the same counter. A stream that beforeStart sent to a file reads as empty
    // here.
    result.out = unstamped(text(peraluz.readAllStandardOutput()), result.unstampedLines);
    result.err = unstamped(text(peraluz.readAllStandardError()), result.unstampedLines);
    result.exitStatus = peraluz.exitStatus();
    result.exitCode = peraluz.exitCode();
    return result;
}

HeadlessProcess::Result HeadlessProcess::run(const QStringList& arguments, std::chrono::milliseconds timeout) const
{
    QProcess peraluz;
    start(peraluz, arguments);
    // After a timeout the child still runs while its output so far is read; the QProcess
    // destructor then kills it.
    const bool finished = peraluz.waitForFinished(static_cast<int>(timeout.count()));
    return finish(peraluz, finished);
}

void HeadlessProcess::start(const QStringList& arguments)
{
    running_ = std::make_unique<QProcess>();
    start(*running_, arguments);
}

HeadlessProcess::Result HeadlessProcess::finish(std::chrono::milliseconds timeout)
{
    // A timeout leaves the child running in running_, so the test can still call kill() or wait
    // again. Output already read is not returned a second time.
    const bool finished = running_->waitForFinished(static_cast<int>(timeout.count()));
    return finish(*running_, finished);
}

void HeadlessProcess::kill()
{
    if (running_) {
        running_->kill();
        running_->waitForFinished();
    }
}

#ifndef Q_OS_WIN
HeadlessProcess::Result HeadlessProcess::runAndSignal(const QStringList& arguments, std::chrono::milliseconds timeout,
                                                      const std::function<bool()>& ready,
                                                      const std::vector<int>& requests,
                                                      const std::function<void()>& afterwards) const
{
    QProcess peraluz;
    start(peraluz, arguments);
    const auto until = std::chrono::steady_clock::now() + timeout;
    if (!peraluz.waitForStarted())
        return finish(peraluz, false);
    bool signalled = false;
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < until) {
        if (!signalled && ready()) {
            for (const int number : requests)
                ::kill(static_cast<pid_t>(peraluz.processId()), number);
            signalled = true;
            if (afterwards)
                afterwards();
        }
        finished = peraluz.waitForFinished(20);
    }
    if (!finished) {
        peraluz.kill();
        peraluz.waitForFinished();
    }
    return finish(peraluz, finished);
}
#endif

} // namespace support
