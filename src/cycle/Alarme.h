#pragma once

// A run of --ciclo that did not end well, told where the school's IT tools
// look: on Windows, the Event Log (see program/EventLog.h), since the Task
// Scheduler keeps only the exit code. What the run said on standard error
// is kept as it is said, and goes in the event.

#include "program/Dialogs.h"
#include "program/EventLog.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cycle {

// Keeps a text the run said as an error or a warning.
void anotarErro(const QString& texto);
// What has been kept so far.
QStringList errosAnotados();

// The console's boxes, whose errors are kept too.
class DialogsQueAnotam : public program::ConsoleDialogs {
public:
    void error(const QString& title, const QString& text) override;
    void warn(const QString& text) override;
};

// The event a run that ended with `codigo` leaves, having said `erros`:
// none for a run that did everything, an error for a failure, a warning for
// a run that did its part (grades refused, another run's turn, a stop).
std::optional<program::Event> eventoDoCiclo(int codigo, const QStringList& erros);

} // namespace cycle
