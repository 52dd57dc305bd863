#pragma once

// Uploading every pending announcement to the cloud, each exactly once.

#include <QString>

#include <cstddef>
#include <memory>

namespace db {
class Connection;
}

namespace jobs {
class Andamento;
class Vez;
} // namespace jobs

namespace announcements {

// One run of the upload over the local rows that are pending.
//
// Rows go many to a statement where the cloud's table keeps nothing of a
// statement it refuses, one by one elsewhere. Before a statement goes, its
// rows are written to the batch in flight (LoteEmVoo, a row of the school's
// database); once they are marked as sent, the row goes. After a fault that
// may have left them in the cloud unmarked (the reply lost, the marking
// failed), the cloud is asked which of them it holds, and those are marked
// without being sent again.
class Envio {
public:
    // `arquivoAntigo`: the file in which an earlier version of the program
    // kept the record (arquivoAntigoEmVoo()); taken into the database's record.
    // `vez` is checked before each statement goes and before each marking.
    Envio(db::Connection& local, db::Connection& nuvem, QString arquivoAntigo, jobs::Andamento& andamento,
          jobs::Vez& vez);
    ~Envio();
    Envio(const Envio&) = delete;
    Envio& operator=(const Envio&) = delete;

    // Raises what stops it; the rows before the failure stay sent.
    void executar();
    // The rows that were pending when the run began.
    std::size_t pendentes() const;
    // The rows this run marked as sent: those it sent, and those it found in
    // the cloud after a fault. Right also after executar() raised.
    std::size_t enviados() const;

private:
    class Rodada;
    std::unique_ptr<Rodada> rodada_;
};

// Where earlier versions of the program kept the record: a file of its data
// folder (the system's own for this program when `pasta` is empty).
QString arquivoAntigoEmVoo(const QString& pasta);

} // namespace announcements
