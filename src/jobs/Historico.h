#pragma once

// What each run did, where every machine of the school finds it: start, end,
// machine, user, each job's counts and how the run ended, one row per run in
// peraluz_execucoes of the school's database. The window shows the last one
// in its header, `peraluz --historico` lists them, `peraluz --testar` says the
// last. The newest 1,000 runs are kept.
//
// A run is one holding of the school's lock: the headless run, the window's
// hourly run, or one of its buttons. The row is written through the lock's
// own session, so a run that dies leaves its row without an end, and the
// lock, gone with the session, tells it from one still running.
//
// The record is a help, not part of the work: a server that refuses a row
// (a school that granted rights table by table before this table existed)
// costs the history, never the run.

#include "jobs/TabelasDoPrograma.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace jobs {

class TravaDaEscola;

// Creates the table where it is missing. Returns the server's refusal, or an
// empty text when the table is there.
QString prepararHistorico(db::Connection& local);

// The jobs of a run, in the order a full run takes them.
enum class Etapa { Imeis, Comunicados, Notas };

// A guardian slot that held one device's IMEI and now holds another's. The
// matching lets the last device of the list win a slot, so a device that
// carries a family's phone takes the slot from the family's own device: the
// school is told each time, and the run's record keeps them.
struct TrocaDeImei {
    QString codcli;
    QString campo; // "IMEIPai", "IMEIMae" or "IMEIResponsavel"
    QString antigo;
    QString novo;
};

// A guardian slot a run wrote, as the runs' record keeps it in
// peraluz_trocas, in the same transaction as the slot: filled (`antigo`
// empty), taken from another device (a TrocaDeImei) or emptied. The
// student's picture reads there which run wrote what a slot holds.
struct CampoGravado {
    QString codcli;
    QString campo;
    QString antigo;
    QString novo;
};

// The record of a slot written from `antigo` to `novo`, when the IMEI
// changes; none for the same IMEI written again with other blanks.
std::optional<CampoGravado> campoGravado(const QString& codcli, const QString& campo, const QString& antigo,
                                         const QString& novo);

// Writes the slots' record of the run `execucao` through `local`, inside the
// transaction the slots' writes are in. Raises db::Error when the session is
// lost or the transaction broken; a refused row costs the record, not the
// slots. Returns whether the record was written.
bool registrarCampos(db::Connection& local, std::uint64_t execucao, const std::vector<CampoGravado>& campos);

// One run as the table keeps it.
struct ExecucaoRegistrada {
    QDateTime inicio;
    QDateTime fim; // invalid while running, or when the run died
    QString maquina;
    QString usuario;
    QString origem;
    QString etapa; // the last job started: "imeis", "comunicados", "notas", or empty
    QString resultado; // "andamento", "concluida", "recusadas", "falhou", "interrompida"
    QString motivo;
    std::optional<std::size_t> aparelhos, imeis, comunicados, notas, recusadas;
    // The slots whose IMEI another device's took (see TrocaDeImei).
    std::size_t trocas = 0;
    bool emAndamento = false; // still holding the school's lock
    std::uint64_t id = 0;

    // "concluída", "falhou na publicação das notas", "em andamento em SECRETARIA"...
    QString situacao() const;
    // Whether it ended and did its jobs: grades the cloud refused are the
    // school's data to mend, not a run that failed.
    bool terminouBem() const;
    // "13/12 14:02, erro nas notas": short enough for the window's header.
    QString resumo() const;
    // "13/12 14:02, concluída (SECRETARIA, execução automática (--ciclo))".
    QString descricao() const;
    // "3 IMEI(s), 2 comunicado(s), 120 nota(s)": what the jobs did.
    QString contagens() const;
};

class Execucao {
public:
    // Writes the run's row, as running, for the run holding `trava`.
    // `origem` says which run it is ("execução automática (--ciclo)").
    Execucao(TravaDaEscola& trava, const QString& origem);
    // A run that was not ended is ended as failed in the job it was in.
    ~Execucao();
    Execucao(const Execucao&) = delete;
    Execucao& operator=(const Execucao&) = delete;

    // The job that starts now.
    void etapa(Etapa etapa);
    // What each job did, written as soon as it is done.
    void aparelhos(std::size_t verificados, std::size_t gravados);
    void comunicados(std::size_t enviados);
    void notas(std::size_t publicadas, std::size_t recusadas);
    // The slots the devices' job took from one device for another: the job
    // recorded each with the slot (registrarCampos), this counts them.
    void trocas(const std::vector<TrocaDeImei>& trocas);

    // The run's end. A run whose grades were partly refused ends "com notas
    // recusadas" when told it ended well.
    void concluida();
    void falhou(const QString& motivo = {});
    void interrompida(const QString& motivo = {});

    // The row's key, 0 when none could be written.
    std::uint64_t id() const { return id_; }
    // The run as the row has it now (or would, had it been written).
    const ExecucaoRegistrada& linhaNoHistorico() const { return linha_; }
    // Why the row could not be written or kept, empty while all is well.
    const QString& falha() const { return falha_; }

private:
    void terminar(const char* resultado, const QString& motivo);
    void gravar(const QString& comando, std::vector<std::optional<QByteArray>> valores);

    TravaDaEscola& trava_;
    std::uint64_t id_ = 0;
    bool terminada_ = false;
    ExecucaoRegistrada linha_;
    QString falha_;
};

// Adds why a run failed, once the error is known, to a row already ended:
// the window learns the message after the lock is let go. Raises db::Error.
void explicarFalha(db::Connection& local, std::uint64_t id, const QString& motivo, bool interrompida);

// The newest `quantas` runs, newest first. Raises db::Error.
std::vector<ExecucaoRegistrada> ultimasExecucoes(db::Connection& local, int quantas);

} // namespace jobs
