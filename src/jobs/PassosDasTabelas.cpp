#include "jobs/TabelasDoPrograma.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Trava.h"

#include <QStringList>

#include <vector>

// The numbered steps that bring the program's tables of a school's
// database to this version, and the tables made again where missing.

namespace jobs {

namespace {

// A numbered step: its statements, and whether the runs go on without it
// (a step that only changes tables the runs go on without), so that a
// refusal of the server there leaves the step taken all the same.
struct Passo {
    QStringList comandos;
    bool dispensavel = false;
};

// Step n+1 is steps[n]. A step, once released, never changes: what a later
// version needs is a step of its own.
const std::vector<Passo>& passos()
{
    static const std::vector<Passo> todos{
        // 1: the school's lock and the announcements in flight.
        {{tabelaDoPrograma(tabelaDaTrava).criacao, tabelaDoPrograma(tabelaEmVoo).criacao}},
        // 2: the grades' record keeps fingerprints the cloud computes instead
        // of sums. A record of the old kind is discarded (the tables are made
        // again where missing): the next publication sends every row. A user
        // without DROP on them keeps the old tables, which the publication
        // cannot read: it then sends every row every hour.
        {{QStringLiteral("DROP TABLE IF EXISTS peraluz_notas_alunos"),
          QStringLiteral("DROP TABLE IF EXISTS peraluz_notas_nuvem")},
         true},
        // 3: the grades' record keeps the fingerprint of the cloud's summary
        // of the school's grades (a column of its own). A record without it
        // is discarded as in step 2.
        {{QStringLiteral("DROP TABLE IF EXISTS peraluz_notas_alunos"),
          QStringLiteral("DROP TABLE IF EXISTS peraluz_notas_nuvem")},
         true},
        // 4: the reminders' link to the announcements they remind of (a user
        // who may not create it queues no reminder, and the board shows
        // every announcement alone), and the reading board kept by each run
        // (without it, the board is summed from cadcomunicado each time).
        {{tabelaDoPrograma(tabelaDosLembretes).criacao, tabelaDoPrograma(tabelaDoQuadro).criacao,
          tabelaDoPrograma(tabelaDasLeiturasDoQuadro).criacao},
         true},
        // 5: what each announcement's rows were when the board was kept, so
        // that a run reads again only those of the announcements that changed.
        {{tabelaDoPrograma(tabelaDasFirmasDoQuadro).criacao}, true},
    };
    return todos;
}

// Seconds a program waits for another that is taking the steps: they take a
// fraction of a second.
constexpr int esperaPelaVez = 60;

int versaoAtual(db::Connection& local)
{
    const db::ResultSet versao = local.query(QStringLiteral("SELECT MAX(versao) FROM %1").arg(tabelaDaVersao));
    const auto valor = versao.value(0, 0);
    return valor ? valor->toByteArray().toInt() : 0;
}

void avancar(db::Connection& local)
{
    local.execute(tabelaDoPrograma(tabelaDaVersao).criacao);
    for (int versao = versaoAtual(local); versao < static_cast<int>(passos().size()); ++versao) {
        const Passo& passo = passos()[static_cast<std::size_t>(versao)];
        for (const QString& comando : passo.comandos) {
            try {
                local.execute(comando);
            } catch (const db::Error&) {
                if (!passo.dispensavel || !local.connected())
                    throw;
            }
        }
        // One row, moved forward only: a program that started at the same
        // time may have taken this step already, or a later one.
        local.execute(QStringLiteral("INSERT INTO %1 (versao) SELECT %2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM %1)")
                          .arg(tabelaDaVersao)
                          .arg(versao + 1));
        local.execute(
            QStringLiteral("UPDATE %1 SET versao = %2 WHERE versao < %2").arg(tabelaDaVersao).arg(versao + 1));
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
        // The steps taken say what was made once, not what is there now: a
        // table dropped by hand, or left out of a restore, is made again.
        QStringList necessarias;
        for (const TabelaDoPrograma& tabela : tabelasDoPrograma()) {
            if (tabela.necessaria)
                necessarias << tabela.nome;
        }
        criarSeFaltarem(local, necessarias);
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

void criarSeFaltarem(db::Connection& local, const QStringList& tabelas)
{
    try {
        local.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 0").arg(tabelas.join(QStringLiteral(", "))));
        return;
    } catch (const db::Error&) {
        if (!local.connected())
            throw;
    }
    for (const QString& tabela : tabelas)
        local.execute(tabelaDoPrograma(tabela).criacao);
}

} // namespace jobs
