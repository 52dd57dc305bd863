#pragma once

#include <QString>

// Text clean-up helpers. All work one UTF-16 code unit at a time and
// return a new string.
namespace text {

// The ASCII digits 0-9 of Texto, in order; "00000000000" when there are none.
QString SoNumeros(const QString& Texto);

// Strips accents from Latin-1 letters and turns # ' | ª º into blanks.
// The result always has the same length as str.
QString RetiraAcentuacao(const QString& str);

// Replaces every comma with a full stop.
QString TrocaVirgula(const QString& str);

// The last eight digits of a phone number (fewer if it has fewer).
QString ChaveTelefone(const QString& telefone);

} // namespace text
