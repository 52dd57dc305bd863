#pragma once

#include <QString>

#include <cstdio>

namespace app {

// Writes text to standard output or standard error line by line, each line
// led by the date and time ("2026-03-05 14:00:02 "), so that runs appended
// to one log can be told apart.
void printLines(std::FILE* stream, const QString& text);

} // namespace app
