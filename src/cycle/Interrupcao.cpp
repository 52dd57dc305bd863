#include "cycle/Interrupcao.h"

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

namespace cycle {

namespace {

// What asked for the stop, 0 while nothing has. A handler may only touch a
// lock-free atomic.
std::atomic<int> pedido{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef Q_OS_WIN

// Codes of our own beside the console's events, which start at 0.
constexpr int porCtrlC = 1000 + CTRL_C_EVENT;
constexpr int porCtrlBreak = 1000 + CTRL_BREAK_EVENT;
constexpr int porFimDaTarefa = 1000 + CTRL_CLOSE_EVENT;

BOOL WINAPI aoEventoDoConsole(DWORD evento)
{
    switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
        int nenhum = 0;
        // Not handled the second time: the system ends the process.
        return pedido.compare_exchange_strong(nenhum, evento == CTRL_C_EVENT ? porCtrlC : porCtrlBreak) ? TRUE : FALSE;
    }
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the process as soon as this returns (and, whatever
        // happens, a few seconds after the event): it waits here while the
        // run stops, and the end of main ends it.
        pedido.store(porFimDaTarefa);
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

#else

extern "C" void aoSinal(int sinal)
{
    int nenhum = 0;
    if (pedido.compare_exchange_strong(nenhum, sinal))
        return;
    // The second request gets the system's own handling, the end of the
    // process, once this handler returns. Two requests that come together
    // both reach this handler, whatever it changes on the way.
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    sigaction(sinal, &padrao, nullptr);
    raise(sinal);
}

#endif

} // namespace

void anotarPedidosDeParada()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(aoEventoDoConsole, TRUE);
#else
    struct sigaction anotar {};
    anotar.sa_handler = aoSinal;
    sigemptyset(&anotar.sa_mask);
    // The statement being waited for goes on to its end: a read or write on
    // the line is taken up again after the handler rather than failing with
    // EINTR.
    anotar.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &anotar, nullptr);
    sigaction(SIGINT, &anotar, nullptr);
#endif
}

bool paradaPedida()
{
    return pedido.load() != 0;
}

QString quemPediuParada()
{
    switch (pedido.load()) {
#ifdef Q_OS_WIN
    case porCtrlC:
        return QStringLiteral("Ctrl+C");
    case porCtrlBreak:
        return QStringLiteral("Ctrl+Break");
    case porFimDaTarefa:
        return QStringLiteral("fim da tarefa");
#else
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
#endif
    default:
        return QString();
    }
}

} // namespace cycle
