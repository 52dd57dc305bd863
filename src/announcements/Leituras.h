#pragma once

// The guardians' app records in the cloud's cadcomunicado when each
// announcement was read (DtLido, HrLido). After each upload the school asks
// the cloud for the reads of its announcements of the last days that its
// own rows do not have yet, whatever day those reads carry, and writes those
// dates into its rows, so that the school sees who read what without asking
// the cloud again. The reads of older announcements are no longer followed.
// A read dated after today, by the school's clock or the cloud's, is none
// yet: it is never written, and a date after today that the school has is
// asked for again and replaced.

#include "db/Column.h"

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

namespace announcements {

// One local row as the read-back sees it.
struct LinhaLocal {
    db::Row chave; // the row's key, to write it by
    QString identidade; // identidadeDaLinha() of what it was sent with
    bool lida = false; // it has a read date already
    QString data; // its read date and time, when it has one
    QString hora;
};

// A read row of the cloud: the identity it was sent with and when the
// guardian read it.
struct Leitura {
    QString identidade;
    QString data;
    QString hora; // empty when the cloud has no time
};

// A row's identity as one text, from the columns that never change once it
// is queued (the text's MD5 standing for the text), so that the school's
// server and the cloud's, whose columns may differ in type, give the same
// text for the same row: zeros of a fraction of a second and trailing blanks
// are dropped.
QString identidadeDaLinha(const QString& md5, const QString& data, const QString& hora, const QString& codcli,
                          const QString& imei);

// The read dates each local row without one gets. Within rows of one
// identity (a student listed twice gets two equal rows, and the cloud two
// copies), a read the school has already (the same date and time) counts as
// there, and the others go to the rows without a date, earliest first, in
// the order of `locais`. A date the school has is never replaced.
struct Marcacao {
    std::size_t linha; // in `locais`
    QString data;
    QString hora;
};
std::vector<Marcacao> marcacoes(const std::vector<LinhaLocal>& locais, const std::vector<Leitura>& lidas);

struct ResultadoDasLeituras {
    std::size_t trazidas = 0; // read rows the cloud sent
    std::size_t novas = 0; // local rows that got their read date
    // Why the read dates did not all come back (empty when they did). They
    // come next time: what the school has is compared with the cloud anew
    // each time.
    QString falha;
};

// The days whose announcements' reads are followed unless peraluz.ini says
// otherwise: the days the LEITURAS tab shows.
constexpr int diasDasLeituras = 30;

// Brings back the read dates of the school with these CNPJ digits, for its
// announcements queued in the last `dias` days (today among them). Never
// raises for a statement that fails, whichever side: that goes in `falha`,
// and the run it is part of goes on. `vez` is checked before the school's
// rows are written.
ResultadoDasLeituras trazerLeituras(db::Connection& local, db::Connection& nuvem, const QString& cnpj,
                                    jobs::Andamento& andamento, jobs::Vez& vez, int dias = diasDasLeituras);
// The same for the school of cadempresa's first row, as the window's header
// shows it, read afresh: a query opened before may belong to a session
// since lost.
ResultadoDasLeituras trazerLeituras(db::Connection& local, db::Connection& nuvem, jobs::Andamento& andamento,
                                    jobs::Vez& vez, int dias = diasDasLeituras);

} // namespace announcements
