#pragma once

#include <QString>

#include <cstdio>

namespace program {

// How much a line matters, as syslog and the journal count it.
enum class Priority { Error = 3, Warning = 4, Info = 6 };

// Writes text to standard output or standard error line by line, each line
// led by the date and time ("2026-03-05 14:00:02 "), so that runs appended
// to one log can be told apart. Lines after the first are indented by two
// blanks: they continue the message, and no text in it (a server's, say)
// can pass for a line of its own. Control characters show as escapes (see
// visible()). When the stream is the journal's (systemd says so in
// JOURNAL_STREAM), each line also starts with its priority ("<3>"), which
// the journal takes for the line's own: by default an error on standard
// error and information on standard output.
void printLines(std::FILE* stream, const QString& text);
void printLines(std::FILE* stream, const QString& text, Priority priority);

// The text with every control character but the tab and the line feed
// written as an escape ("\x1B"). Much of what is printed
// comes from a server (its error messages, the school's values): a carriage
// return or a terminal's escape sequence there would overwrite, hide or
// forge lines of the log or of the terminal.
QString visible(const QString& text);

// Writes text as it is: UTF-8 to a file or a pipe, the characters themselves
// to a console.
void printText(std::FILE* stream, const QString& text);

// A program built for the Windows desktop starts without a console: when it
// was started from one (cmd, PowerShell), standard output and standard error
// that lead nowhere are sent to it. Those redirected to a file, a pipe or NUL
// stay where they are. Does nothing elsewhere.
void useParentConsole();

} // namespace program
