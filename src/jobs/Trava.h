#pragma once

// One job at a time for a school, whichever process or machine runs it: the
// window's buttons and hourly run, and the run without a window started by a
// scheduler. Two runs that met would both read the same pending
// announcements and both send them, and both replace the school's grades.
//
// The lock is the school's local server's own (GET_LOCK), named after the
// school's database and held by a session of its own: a run that dies, or
// whose machine loses the network, lets go of it with its session. Its row
// in the program's table says who holds it.

#include "db/Connection.h"
#include "jobs/Falhas.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace jobs {

// Who holds the lock, as the holder wrote it down.
struct Detentor {
    std::uint64_t sessao = 0; // on the school's server
    QString maquina;
    QString usuario;
    QString tarefa;
    QDateTime inicio;
    // Whether the holder wrote its row: one that has just taken the lock, or
    // an older program, may not have.
    bool conhecido = false;

    // "envio automático em SECRETARIA (usuário maria), desde 14/12/2026 08:00:03"
    QString descricao() const;
};

// The lock was taken by another run, and stayed so for as long as this one
// was willing to wait.
struct VezOcupada : OperatorWarning {
    explicit VezOcupada(Detentor quem);
    Detentor detentor;
};

// Checked by a job before each write that another run must not repeat: a
// marking, a record of rows in flight, a commit.
class Vez {
public:
    virtual ~Vez() = default;
    // Raises db::Error when this run can no longer be sure to be the only one.
    virtual void confirmar() = 0;
    // The key of the run taking this turn in the runs' record, 0 when it has
    // none: what the jobs write is recorded under it.
    virtual std::uint64_t execucao() const { return 0; }
};

// A job run where nothing else can meet it: the tests of a job alone.
Vez& semConcorrencia();

class TravaDaEscola : public Vez {
public:
    // Takes the lock of the school whose database `local` names, on a new
    // session of the same server, as the job `tarefa`. While another run
    // holds it, tries once a second for up to `espera`, calling `aguardando`
    // with the holder before each new try (it may raise to stop waiting).
    // Raises VezOcupada when the wait is over; db::Error when the server
    // cannot be reached or refuses to lock.
    TravaDaEscola(const db::ConnectionSettings& local, const QString& tarefa, std::chrono::seconds espera,
                  const std::function<void(const Detentor&)>& aguardando = {});
    ~TravaDaEscola() override;
    TravaDaEscola(const TravaDaEscola&) = delete;
    TravaDaEscola& operator=(const TravaDaEscola&) = delete;

    void confirmar() override;
    std::uint64_t execucao() const override { return execucao_; }
    // The run's key once its row is written; 0 when it ends.
    void registrarExecucao(std::uint64_t id) { execucao_ = id; }
    // The job now running under the lock, for whoever finds it taken.
    void tarefa(const QString& tarefa);

    const QString& nome() const { return nome_; }
    std::uint64_t sessao() const { return sessao_; }
    // The lock's own session, for what is written about the run that holds
    // it: never inside a job's transaction, and gone with the lock.
    db::Connection& conexao() { return conexao_; }

private:
    Detentor detentor();

    db::Connection conexao_;
    QString nome_;
    std::uint64_t sessao_ = 0;
    std::uint64_t execucao_ = 0;
};

// The lock's name for a school's database.
QString nomeDaTrava(const QString& banco);

// Who runs this program, as the machine names them.
QString usuarioDoSistema();

} // namespace jobs
