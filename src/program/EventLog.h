#pragma once

// The machine's own log, where the school's IT tools look for trouble: on
// Windows, the Application log of the Event Viewer, under the source
// Peraluz that the installer registers. Elsewhere the journal already has
// every line of the run, and nothing more is written.

#include <QString>

namespace program {

struct Event {
    enum class Type { Error, Warning };
    Type type = Type::Error;
    unsigned short id = 0; // the run's exit code, for the tools' filters
    QString text;
};

// The longest text one event carries: Windows refuses longer strings.
inline constexpr qsizetype longestEventText = 31'000;

// Writes the event under the source Peraluz. False when the log refused it,
// or where there is no such log.
bool writeToEventLog(const Event& event);

} // namespace program
