#pragma once

// Announcements on their way to the cloud. Their record is written before
// the statement that carries them goes out and removed once their local rows
// are marked as sent. A record still there after a fault names the rows the
// cloud may hold already: a reply lost after the cloud stored them, or a
// marking that failed after it, must not make the guardians get them twice.

#include "db/Column.h"
#include "db/Schema.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace announcements {

// The columns that tell one announcement from another in the cloud: none of
// them changes once it is queued. In this order in `local` and `nuvem` below.
const QStringList& colunasDeIdentidade();

struct ComunicadoEmVoo {
    db::Row local; // its identifying columns, as the local server has them
    db::Row nuvem; // the same, as they were sent to the cloud
    // The cloud session that carried it: after a fault it may still be
    // running the statement, which nobody else may then race.
    db::SessionIdentity sessao{};
};

// The record, a row of the program's table in the school's database: every
// run of the school finds it, whichever machine or user it runs as, so the
// next run anywhere makes good what one that died left undone. The program's
// tables must be there (jobs::prepararTabelas).
class LoteEmVoo {
public:
    explicit LoteEmVoo(db::Connection& local);

    bool existe() const;
    // Replaces the record; raises when it cannot be written, before anything
    // is sent.
    void gravar(const std::vector<ComunicadoEmVoo>& lote) const;
    // The rows recorded; none when there is no record. A record that cannot
    // be read raises: guessing could send them twice or never.
    std::vector<ComunicadoEmVoo> ler() const;
    // Raises when the record stays behind.
    void apagar() const;

    // Earlier versions kept the record in a file of the user's data folder:
    // its rows join this record, then the file goes. Nothing when there is
    // no such file.
    void acolher(const QString& arquivo) const;

private:
    db::Connection& local_;
};

// The largest batch, in bytes of the cloud's rows, whose record the local
// server still takes in one statement.
std::uint64_t bytesPorLoteEmVoo(db::Connection& local);

// One key per distinct row: equal rows, equal keys.
QByteArray chaveDaLinha(const db::Row& linha);

// Which rows of `lote` the cloud holds. `naNuvem` are the cloud's rows with
// the identity of some row of the lot (the identifying columns, in order);
// `jaEnviados` are the local rows with such an identity already marked as
// sent, whose copies account for that many of the cloud's. Equal rows are
// counted, not merely matched: a student listed twice gets two of them.
std::vector<bool> jaNaNuvem(const std::vector<ComunicadoEmVoo>& lote, const std::vector<db::Row>& naNuvem,
                            const std::vector<db::Row>& jaEnviados);

// A question to the cloud: which rows of cadcomunicado have any of these
// identities (as sent to it), compared by the cloud itself, in its own
// columns' types and collations. Each row of the answer holds the position
// in `identidades` of the first identity equal to one of its rows.
struct PerguntaANuvem {
    QString comando;
    std::vector<db::Cell> parametros;
};
PerguntaANuvem perguntaDeIdentidade(const std::vector<db::Row>& identidades);

// A condition that picks the rows with any of these identities, values
// escaped by `escape`; the long text is left to the caller to compare.
QString condicaoDeIdentidade(const std::vector<db::Row>& identidades, const db::Escape& escape);

} // namespace announcements
