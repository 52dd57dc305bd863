/*
 * Turns a captured failure into the text an operator reads, or raises it again with a note added.
 * Both functions rethrow the pointer and let the catch clauses sort it by type, so it must not be
 * null.
 */
#include "jobs/Falhas.h"

#include "db/Error.h"

namespace jobs {

QString errorText(const QString& message)
{
    // A final letter gets the full stop; "!" and ")" come before it in character order and are
    // left alone.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

std::optional<Report> reportOf(const std::exception_ptr& raised)
{
    try {
        std::rethrow_exception(raised);
    } catch (const SilentAbort&) {
        return std::nullopt;
    } catch (const OperatorWarning& warning) {
        // Caught ahead of std::exception, its base, which would otherwise report it as an error.
        return Report{QString::fromUtf8(warning.what()), true};
    } catch (const db::Error& error) {
        return Report{error.message(), false};
    } catch (const std::exception& error) {
        return Report{QString::fromUtf8(error.what()), false};
    }
}

void raiseWithNote(const std::exception_ptr& failure, const QString& nota)
{
    const auto together = [&](const QString& text) { return errorText(text) + QLatin1Char(' ') + nota; };
    try {
        std::rethrow_exception(failure);
    } catch (const db::Error& error) {
        db::Error noted(together(error.message()), error.code(), error.sqlState(), error.statement());
        // The target is not a constructor argument, so it is copied separately.
        noted.setTarget(error.target());
        throw noted;
    } catch (const OperatorWarning& warning) {
        throw OperatorWarning(together(QString::fromUtf8(warning.what())));
    } catch (const std::exception& error) {
        throw std::runtime_error(together(QString::fromUtf8(error.what())).toStdString());
    } catch (...) {
        throw; // SilentAbort and the like go on as they are
    }
}

} // namespace jobs
