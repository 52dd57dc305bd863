#include "jobs/TabelasDoPrograma.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Trava.h"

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

// Seconds a program waits for another that is taking the steps: they take a
// fraction of a second.
constexpr int esperaPelaVez = 60;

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
    // runs start at the same minute) would both find the version table
    // empty and both write its row: two rows at READ COMMITTED, a deadlock
    // that ends one of them at REPEATABLE READ. One at a time, then; the
    // second finds the steps taken. The lock goes with the session if the
    // program dies holding it.
    const QString trava = local.literal(nomeDaTrava(local.settings().database + QStringLiteral("/tabelas")));
    const db::ResultSet vez = local.query(QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(trava).arg(esperaPelaVez));
    if (vez.value(0, 0).value_or(QByteArrayView()).toByteArray() != "1") {
        throw db::Error(
            QStringLiteral("Outro Peraluz está preparando as tabelas peraluz_* do banco local há mais de %1 s")
                .arg(esperaPelaVez));
    }
    try {
        avancar(local);
    } catch (...) {
        if (local.connected()) {
            try {
                local.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(trava));
            } catch (const db::Error&) {
                // The step's own error is the one told.
            }
        }
        throw;
    }
    local.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(trava));
}

void criarSeFaltarem(db::Connection& local, const QStringList& tabelas, const QStringList& criacoes)
{
    try {
        local.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 0").arg(tabelas.join(QStringLiteral(", "))));
        return;
    } catch (const db::Error&) {
        if (!local.connected())
            throw;
    }
    for (const QString& criacao : criacoes)
        local.execute(criacao);
}

} // namespace jobs
