#pragma once

#include "announcements/Comunicados.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace db {
class Connection;
} // namespace db

namespace jobs {
class Andamento;
} // namespace jobs

namespace announcements {

// A student the operator confirmed an announcement for: the key and the
// three guardian slots as the student list showed them.
struct Destinatario {
    QString codcli;
    std::array<QString, 3> imeis;
};

// The slots' columns in the students' table, in the order of Destinatario::imeis.
const std::array<QString, 3>& colunasDosSlots();

// Queues an announcement in the school's database: one row per filled slot
// of each student, for the next upload to send. The gauge counts students,
// and the program breathes after each.
class Fila {
public:
    Fila(db::Connection& local, jobs::Andamento& andamento);

    // `texto` as it is stored (textoComunicado), for the school of `cnpj`,
    // at once or on `dataProgramada`. Returns how many rows were queued.
    std::size_t enfileirar(const std::vector<Destinatario>& alunos, const QString& texto, const QString& cnpj,
                           ModoDeEnvio modo, const QDate& dataProgramada);

private:
    db::Connection& local_;
    jobs::Andamento& andamento_;
};

} // namespace announcements
