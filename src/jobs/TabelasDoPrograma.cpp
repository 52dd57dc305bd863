#include "jobs/TabelasDoPrograma.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <QStringList>

#include <vector>

namespace jobs {

namespace {

// Step n+1 is steps[n]. A step, once released, never changes: what a later
// version needs is a step of its own.
const std::vector<QStringList>& passos()
{
    static const std::vector<QStringList> todos{
        // 1: the school's lock and the announcements in flight.
        {QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_trava ("
                        " trava VARCHAR(64) NOT NULL PRIMARY KEY,"
                        " sessao BIGINT UNSIGNED NOT NULL,"
                        " maquina VARCHAR(255) NOT NULL,"
                        " usuario VARCHAR(255) NOT NULL,"
                        " tarefa VARCHAR(255) NOT NULL,"
                        " inicio DATETIME NOT NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_em_voo ("
                        " registro VARCHAR(32) NOT NULL PRIMARY KEY,"
                        " conteudo LONGBLOB NOT NULL,"
                        " maquina VARCHAR(255) NOT NULL,"
                        " gravado_em DATETIME NOT NULL"
                        ") DEFAULT CHARSET=utf8mb4")},
    };
    return todos;
}

int versaoAtual(db::Connection& local)
{
    const db::ResultSet versao = local.query(QStringLiteral("SELECT MAX(versao) FROM peraluz_versao"));
    const auto valor = versao.value(0, 0);
    return valor ? valor->toByteArray().toInt() : 0;
}

void avancar(db::Connection& local)
{
    local.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_versao (versao INT NOT NULL)"));
    for (int versao = versaoAtual(local); versao < static_cast<int>(passos().size()); ++versao) {
        for (const QString& comando : passos()[static_cast<std::size_t>(versao)])
            local.execute(comando);
        // One row, moved forward only: a program that started at the same
        // time may have taken this step already, or a later one.
        local.execute(QStringLiteral("INSERT INTO peraluz_versao (versao) SELECT %1 FROM DUAL"
                                     " WHERE NOT EXISTS (SELECT 1 FROM peraluz_versao)")
                          .arg(versao + 1));
        local.execute(QStringLiteral("UPDATE peraluz_versao SET versao = %1 WHERE versao < %1").arg(versao + 1));
    }
}

} // namespace

int versaoDasTabelas()
{
    return static_cast<int>(passos().size());
}

void prepararTabelas(db::Connection& local)
{
    // Two programs opening the school together (two machines whose hourly
    // runs start at the same minute) both read the version table empty and
    // both write its row: the server lets one of them through and ends the
    // other as a deadlock. Every step may run again, so the loser does, and
    // finds the work done.
    constexpr unsigned impasse = 1213;
    constexpr int tentativas = 5;
    for (int tentativa = 1;; ++tentativa) {
        try {
            avancar(local);
            return;
        } catch (const db::Error& erro) {
            if (erro.code() != impasse || tentativa == tentativas)
                throw;
        }
    }
}

} // namespace jobs
