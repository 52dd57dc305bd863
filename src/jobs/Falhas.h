#pragma once

// How a job ends when it cannot go on, besides the data layer's own errors.

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// Ends a job or a handler without a further message: it has already said
// what went wrong, or the window has closed under it.
struct SilentAbort {};

// Something the operator can put right (a setting, the school's data), told
// in a warning box rather than as an error.
struct OperatorWarning : std::runtime_error {
    explicit OperatorWarning(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

namespace jobs {

// An error's text as the error box shows it: a full stop is added when the
// text's last character comes after the full stop in character order.
QString errorText(const QString& message);

// What to tell of a failure: its text, and whether it is something the
// operator can put right (a warning) rather than an error. Nothing for a
// silent abort; anything that is not an exception of ours or the standard
// library's is raised again.
struct Report {
    QString text;
    bool warning = false;
};
std::optional<Report> reportOf(const std::exception_ptr& raised);

// The failure as it was raised, its text followed by `nota` (what it left
// behind); raised again as the same kind of failure. Silent aborts and the
// like go on as they are.
[[noreturn]] void raiseWithNote(const std::exception_ptr& failure, const QString& nota);

} // namespace jobs
