/*
 * Hands one event to the Windows Application log, opening and closing the source around each call;
 * on other systems it only answers false.
 */
#include "program/EventLog.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

namespace program {

#ifdef Q_OS_WIN

bool writeToEventLog(const Event& event)
{
    HANDLE source = RegisterEventSourceW(nullptr, L"Peraluz");
    if (!source)
        return false;
    // Cut first, so that a long text is shortened, not refused. The variable must live until
    // ReportEventW returns, as strings points into it.
    const std::wstring text = event.text.left(longestEventText).toStdWString();
    const wchar_t* strings[] = {text.c_str()};
    const BOOL written = ReportEventW(source,
                                      event.type == Event::Type::Error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE, 0,
                                      event.id, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
    return written != FALSE;
}

#else

bool writeToEventLog(const Event&)
{
    return false;
}

#endif

} // namespace program
