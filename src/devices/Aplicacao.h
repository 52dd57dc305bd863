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
    // over its students' slots.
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

    void anotarTroca(const QString& codcli, Responsavel responsavel, const QString& antigo, const QString& novo);

    db::Connection& local_;
    QString ano_;
    jobs::Andamento& andamento_;
    jobs::Vez& vez_;
    std::size_t gravadas_ = 0;
    std::vector<jobs::TrocaDeImei> trocas_;
    // The students whose guardian's phone matches a device.
    db::Query qryTelefones{QStringLiteral("qryTelefones"), local_};
};

} // namespace devices
