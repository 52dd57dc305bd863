#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace announcements {

// A guardian slot is filled when its text, with blanks and control
// characters trimmed from both ends, is longer than five characters.
bool slotPreenchido(const QString& imei);

// The memo's text as it is stored: lines joined by carriage return and line
// feed, nothing added after the last.
QString textoComunicado(const QString& textoDoMemo);

// How the operator asked for the announcement to go out: the combo box's
// item 0 or 1, or -1 when its text matches neither.
enum class ModoDeEnvio { Imediato = 0, Programado = 1, Nenhum = -1 };

// Why a queueing must be refused before anything is stored, or an empty
// text when it may go ahead.
QString recusaDoEnvio(ModoDeEnvio envio, const QDate& dataProgramada, const QDate& hoje);

// The pending announcements: not sent, and immediate or due today by the
// local server's clock.
QStringList sqlPendentes();

// The columns copied to the cloud, in this order.
const QStringList& colunasCopiadas();

} // namespace announcements
