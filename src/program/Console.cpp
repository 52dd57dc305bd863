#include "program/Console.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace program {

namespace {

#ifdef Q_OS_WIN
// Where the stream's text goes: the handle the C runtime has for it, or the
// one useParentConsole set when the runtime had none.
HANDLE handleOf(std::FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor >= 0)
        return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}
#endif

// Whether the stream is connected to the journal: systemd names the
// journal's stream in JOURNAL_STREAM as "device:inode", and a stream
// redirected elsewhere since (a file, a pipe) is not it.
bool toTheJournal(std::FILE* stream)
{
#ifdef Q_OS_WIN
    Q_UNUSED(stream);
    return false;
#else
    const QByteArray named = qgetenv("JOURNAL_STREAM");
    if (named.isEmpty())
        return false;
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0)
        return false;
    return named
        == QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ':'
               + QByteArray::number(static_cast<qulonglong>(status.st_ino));
#endif
}

} // namespace

void printText(std::FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    const HANDLE handle = handleOf(stream);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // Bytes would be shown in the console's code page (850 on a
        // Brazilian machine), which garbles every accent.
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.utf16()), static_cast<DWORD>(text.size()), &written,
                      nullptr);
        return;
    }
    if (_fileno(stream) < 0) {
        // No stream in the C runtime: the handle itself, lines ended the
        // Windows way as the runtime would.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
            return;
        const QByteArray bytes = QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8();
        DWORD written = 0;
        WriteFile(handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString visible(const QString& text)
{
    const auto control = [](QChar c) {
        return c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\n');
    };
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (control(c))
            shown += QStringLiteral("\\x")
                   + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

void printLines(std::FILE* stream, const QString& text)
{
    printLines(stream, text, stream == stderr ? Priority::Error : Priority::Info);
}

void printLines(std::FILE* stream, const QString& text, Priority priority)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    const QString level = toTheJournal(stream) ? QStringLiteral("<%1>").arg(static_cast<int>(priority)) : QString();
    QStringList lines = visible(text).split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString stamped;
    for (qsizetype i = 0; i < lines.size(); ++i)
        stamped += level + stamp + (i == 0 ? QString() : QStringLiteral("  ")) + lines[i] + QLatin1Char('\n');
    printText(stream, stamped);
}

void useParentConsole()
{
#ifdef Q_OS_WIN
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    // Files and pipes are redirections; a character device is a console
    // handed down, or NUL.
    const auto redirected = [&missing](DWORD which) {
        if (missing(which))
            return false;
        const DWORD type = GetFileType(GetStdHandle(which));
        return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
    };
    if (redirected(STD_OUTPUT_HANDLE) && redirected(STD_ERROR_HANDLE))
        return;
    const bool noOutput = missing(STD_OUTPUT_HANDLE);
    const bool noErrors = missing(STD_ERROR_HANDLE);
    // Refused when this process has a console already, which then serves.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    if (noOutput)
        SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (noErrors)
        SetStdHandle(STD_ERROR_HANDLE, console);
#endif
}

} // namespace program
