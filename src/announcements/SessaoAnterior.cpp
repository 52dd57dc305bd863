/*
 * Settles what the server may still be doing with earlier rows before the caller asks about them.
 * One function polls the process list for the earlier session and returns once it runs nothing,
 * ending its insert at most once on the way. The other sets a session variable, so it counts only
 * for reads made afterwards on the same connection. Each swallows the single error code that means
 * there is nothing to do and lets other database errors through.
 */
#include "announcements/SessaoAnterior.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <chrono>
#include <thread>

namespace announcements {

void esperarSessaoAnterior(db::Connection& nuvem, const db::SessionIdentity& anterior,
                           const std::function<void()>& eventos)
{
    if (anterior.id == 0)
        return; // recorded by a version that did not keep it
    const db::SessionIdentity atual = nuvem.schema().session();
    if (atual.server != anterior.server || atual.id == anterior.id)
        return; // gone with its server, or this very session, done with it
    // Compared as a prefix of the running statement, so an insert that spells the database or
    // table differently is waited for, not killed.
    const QByteArray insercao = QStringLiteral("INSERT INTO %1.%2 (")
                                    .arg(db::quoted(nuvem.settings().database),
                                         db::quoted(QStringLiteral("cadcomunicado")))
                                    .toUtf8();
    // An idle session has a NULL INFO and gives no row, just like one that has ended, so an empty
    // result means the wait is over.
    const QString ocupada = QStringLiteral(
        "SELECT LEFT(INFO, CHAR_LENGTH(?)) = ? FROM information_schema.PROCESSLIST"
        " WHERE ID = ? AND USER = SUBSTRING_INDEX(USER(), '@', 1) AND INFO IS NOT NULL");
    const std::vector<db::Cell> parametros{insercao, insercao, QByteArray::number(anterior.id)};

    // The session can end between the look at the process list and the KILL; the next look then
    // finds no row.
    constexpr unsigned desconhecida = 1094; // no such session (any more)
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool encerrada = false;
    for (;;) {
        const db::ResultSet estado = nuvem.queryBound(ocupada, parametros);
        if (estado.rowCount() == 0)
            return;
        if (!encerrada
            && db::requiredValue(estado, 0, 0, QStringLiteral("se a sessão anterior ainda grava os comunicados"))
                   == QByteArrayLiteral("1")) {
            try {
                nuvem.execute(QStringLiteral("KILL QUERY %1").arg(anterior.id));
            } catch (const db::Error& erro) {
                if (erro.code() != desconhecida)
                    throw;
            }
            // The loop goes on after the KILL because the statement stays listed while it is being
            // undone; the flag keeps it from being killed again.
            encerrada = true;
        }
        if (std::chrono::steady_clock::now() > limite)
            throw db::Error(QStringLiteral("A nuvem ainda está gravando os comunicados enviados antes. "
                                           "Tente novamente em alguns minutos."));
        eventos();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void lerOQueANuvemConfirmou(db::Connection& nuvem)
{
    constexpr unsigned variavelDesconhecida = 1193;
    try {
        // With wsrep_on off, the IF writes back the session's present value, so nothing changes
        // there.
        nuvem.execute(QStringLiteral("SET SESSION wsrep_sync_wait = IF(@@wsrep_on, 1, @@SESSION.wsrep_sync_wait)"));
    } catch (const db::Error& erro) {
        if (erro.code() != variavelDesconhecida)
            throw;
    }
}

} // namespace announcements
