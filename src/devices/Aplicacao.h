#pragma once

// Writing the devices' IMEIs into the guardian slots of the students whose
// guardian's phone ends with the device's phone key.

#include "db/Query.h"
#include "devices/Correspondencia.h"
#include "jobs/Historico.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace db {
class Connection;
}

namespace jobs {
class Andamento;
class Vez;
} // namespace jobs

namespace devices {

class Aplicacao {
public:
    // The students enrolled in the school year `ano`, in the local database.
    // `vez` is checked before each slot is written.
    Aplicacao(db::Connection& local, QString ano, jobs::Andamento& andamento, jobs::Vez& vez);

    // Every device of a device list (columns imei and tel), read by
    // position so that a grid showing the list is not moved once per
    // device; the gauge runs to the list's length. Returns that length.
    std::size_t aplicarLista(db::Query& lista);

    // The same for devices already read, in list order; the students are
    // read even when no device has an IMEI. Returns, for each device,
    // whether its phone key matches a phone of a student of the year.
    std::vector<bool> aplicarAparelhos(const std::vector<Aparelho>& aparelhos);

    // One device, as the action on the device list does: for each guardian
    // in turn, the first student whose guardian's phone matches gets the
    // IMEI. `eventos`: lets the program breathe between statements.
    void aplicarUm(const Aparelho& aparelho, bool eventos);

    // The guardian slots written so far, each one that took a device's IMEI
    // in place of what it held: a school watches this for phones that take
    // over its students' slots. In a run with a row in the history, each
    // slot whose IMEI changes is recorded under the run's key
    // (jobs::registrarCampos), committed with the slot, a few slots at a
    // time where the tables are transactional.
    std::size_t gravadas() const { return gravadas_; }
    // Of those, the ones that held another device's IMEI: the last device
    // of the list wins a slot, and the school is told whose changed hands.
    const std::vector<jobs::TrocaDeImei>& trocas() const { return trocas_; }

private:
    // Every device: every enrolment of the year read once, each device
    // matched in memory by the same rule and the same first row, and each
    // slot that changes written. The gauge runs to `total`. Returns which
    // devices match a phone of a student of the year.
    std::vector<bool> aplicarTodos(const std::vector<Aparelho>& aparelhos, int total);

    // A slot written: its record, to commit with it, and the list of those
    // that changed hands.
    void anotar(const QString& codcli, Responsavel responsavel, const QString& antigo, const QString& novo);
    // Before the first slot is written: whether the run's record takes the
    // slots (a run with a row in the history, a table the server lets it
    // write), and so whether the slots are written in transactions.
    void prepararRegistro();
    // Before each slot: the transaction its record goes in, when recorded.
    void antesDaGravacao();
    // The slots written since the last commit, with their record.
    void confirmarGravacoes();
    // A write that failed: the slots written before it are committed with
    // their record where the transaction still stands.
    void desfazerGravacoes() noexcept;

    db::Connection& local_;
    QString ano_;
    jobs::Andamento& andamento_;
    jobs::Vez& vez_;
    std::size_t gravadas_ = 0;
    std::vector<jobs::TrocaDeImei> trocas_;
    bool registroPreparado_ = false;
    bool registrar_ = false;
    // Whether the transactions are this job's own, or its caller's.
    bool transacoesProprias_ = false;
    std::vector<jobs::CampoGravado> aRegistrar_;
    // The students whose guardian's phone matches a device.
    db::Query qryTelefones{QStringLiteral("qryTelefones"), local_};
};

} // namespace devices
