/*
 * Prepares what a TfrmCadAparelho needs to run under test: fresh databases, temporary folders,
 * scripted dialogs and callbacks that record instead of acting. The constructor fills in the
 * settings, the test may adjust them, and open() then builds the window from them.
 */
#include "WindowFixture.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace support {

namespace {

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

WindowFixture::WindowFixture()
{
    settings = program::Settings::defaults();
    settings.local = dbs.localSettings();
    // Has to come before the next line, which clears the password it copies.
    settings.localPasswords = {settings.local.password};
    settings.local.password.clear();
    settings.cloud = dbs.cloudSettings();
    settings.configFolder = fallbackFolder_.path();
    write(exePath(), QByteArray("stand-in"));
}

WindowFixture::~WindowFixture()
{
    // The window goes first: it holds a pointer to dialogs and callbacks into this object, and the
    // temporary folders, declared after it, would otherwise be removed before it.
    window.reset();
}

TfrmCadAparelho& WindowFixture::open()
{
    TfrmCadAparelho::Environment environment;
    environment.settings = settings;
    environment.dialogs = &dialogs;
    environment.exePath = exePath();
    environment.places = places;
    environment.dataFolder = dataFolder_.path();
    environment.trayAvailable = trayAvailable;
    environment.terminate = [this] { ++terminations; };
    environment.pause = [this](int milliseconds) {
        pauses.push_back(milliseconds);
        // Looked up at each pause, so a test can set it after open().
        if (duringPause)
            duringPause();
    };
    window = std::make_unique<TfrmCadAparelho>(environment);
    return *window;
}

QString WindowFixture::exePath() const
{
    return QDir(exeFolder_.path()).filePath(QStringLiteral("peraluz"));
}

void WindowFixture::writeExeFile(const QString& name, const QByteArray& content)
{
    write(QDir(exeFolder_.path()).filePath(name), content);
}

QString WindowFixture::fallbackFolder() const
{
    return fallbackFolder_.path();
}

void WindowFixture::writeFallbackFile(const QString& name, const QByteArray& content)
{
    write(QDir(fallbackFolder_.path()).filePath(name), content);
}

long long WindowFixture::localQuestions()
{
    // Needs open() first. The status row is name and value, hence column 1.
    return window->conexaoLocal()
        .query(QStringLiteral("show session status like 'Questions'"))
        .value(0, 1)
        ->toByteArray()
        .toLongLong();
}

} // namespace support
