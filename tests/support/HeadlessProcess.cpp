#include "HeadlessProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <utility>

namespace support {

namespace {

// The text without the "yyyy-MM-dd HH:mm:ss " at the start of each line;
// lines without one are counted.
QString unstamped(const QString& text, int& unstampedLines)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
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
    QFile ini(configPath());
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // Passwords in quotes, which keep blanks at their ends.
    ini.write(QStringLiteral("[local]\nserver=%1\nport=%2\ndatabase=%3\nuser=%4\npassword=\"%5\"\npassword2=\n"
                             "configFolder=%6\n[cloud]\nserver=%7\nport=%8\ndatabase=%9\nuser=%10\npassword=\"%11\"\n"
                             "[timeouts]\nconnect=%12\nread=%13\nwrite=%14\n")
                  .arg(local.server, QString::number(local.port), local.database, local.user, local.password,
                       folder_.path(), cloud.server, QString::number(cloud.port), cloud.database)
                  .arg(cloud.user, cloud.password, QString::number(timeouts.connect), QString::number(timeouts.read),
                       QString::number(timeouts.write))
                  .toUtf8());
    ini.close();
    return true;
}

HeadlessProcess::Result HeadlessProcess::run(const QStringList& arguments, std::chrono::milliseconds timeout)
{
    start(arguments);
    return finish(timeout);
}

void HeadlessProcess::start(const QStringList& arguments)
{
    running_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PERALUZ_CONFIG"), configPath());
    // What the program keeps between runs stays with this test.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(folder()).filePath(QStringLiteral("dados")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    running_->setProcessEnvironment(environment);
    running_->start(executable_, arguments);
}

HeadlessProcess::Result HeadlessProcess::finish(std::chrono::milliseconds timeout)
{
    QProcess& peraluz = *running_;
    Result result;
    result.finished = peraluz.waitForFinished(static_cast<int>(timeout.count()));
    // Windows' line ends (CR LF) read as the one line break.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    result.out = unstamped(text(peraluz.readAllStandardOutput()), result.unstampedLines);
    result.err = unstamped(text(peraluz.readAllStandardError()), result.unstampedLines);
    result.exitStatus = peraluz.exitStatus();
    result.exitCode = peraluz.exitCode();
    return result;
}

void HeadlessProcess::kill()
{
    if (running_) {
        running_->kill();
        running_->waitForFinished();
    }
}

} // namespace support
