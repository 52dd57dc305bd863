#pragma once

// The text rules the publishing jobs write by, each as plainly as the rule
// reads, kept apart from the program's own so that a fault in either shows
// up as a difference between the two.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace reference {

// The decimal digits (0 to 9 only) in their order; eleven zeros when there
// are none.
QString soNumeros(const QString& texto);

// Accented Latin letters of the table to their base letters, the number sign,
// apostrophe, vertical bar and the two ordinal indicators to blanks; every
// other code unit as it is.
QString retiraAcentuacao(const QString& texto);

// Every comma to a full stop.
QString trocaVirgula(const QString& texto);

// A number's text as the school's machines give it: its general decimal form,
// at most 15 significant digits, no trailing zeros, with a decimal comma.
// `servidor` is the number as the server writes it; NULL is the empty text.
QString numeroComoTexto(const std::optional<QByteArrayView>& servidor);

// A date as yyyymmdd; NULL counts as day 0, 30 December 1899. `servidor` is
// the date (or date and time) as the server writes it.
QString dataNumerica(const std::optional<QByteArrayView>& servidor);

} // namespace reference
