#pragma once

// Reminding the guardians who have not read an announcement: an
// announcement of its own, queued as ENVIAR MENSAGEM queues one, to the
// slots that have not read it, and linked to the one it reminds of in
// peraluz_lembretes, so that the reading board shows it under that one.

#include "announcements/Comunicados.h"
#include "announcements/Fila.h"
#include "announcements/Quadro.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
} // namespace db

namespace jobs {
class Andamento;
} // namespace jobs

namespace announcements {

// "Lembrete: " and the announcement's text.
QString textoDoLembrete(const QString& original);

// Why the announcement gets no reminder, or empty when it may: those whose
// reads are no longer asked for (`acompanhados`, the days they are) may have
// read it since; one without text cannot be told apart.
QString recusaDoLembrete(const LinhaDoQuadro& original, int acompanhados);

// Who gets the reminder, from the announcement's rows (leiturasDoComunicado):
// for each student, each slot filled now whose device neither read the
// announcement or a reminder of it, nor has a row of them still waiting to
// be sent; a device in two slots of one student gets one row. A student who
// has left cadcliente has no slot.
std::vector<Destinatario> destinatariosDoLembrete(const std::vector<LeituraDoAluno>& leituras);

// Queues the reminder `texto` (as the memo has it) of `original` to the
// slots above, among the students of `filtro`, and links it to `original`:
// the rows and the link in one transaction. Returns how many rows were
// queued. Raises db::Error.
std::size_t lembrar(db::Connection& local, jobs::Andamento& andamento, const LinhaDoQuadro& original,
                    const FiltroDeTurma& filtro, const QString& texto, const QString& cnpj, ModoDeEnvio modo,
                    const QDate& dataProgramada);

} // namespace announcements
