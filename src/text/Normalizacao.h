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

// A device's phone and a guardian's match when their keys are equal. The
// key is eight digits, not all zeros; a phone without one (fewer digits, a
// placeholder such as "0000-0000") has the empty key and matches nobody.
//
// A device's phone as the app records it: its last eight digits.
QString ChaveTelefone(const QString& telefone);

// A guardian's phone as the school keeps it: its last eight characters once
// the hyphens are removed, when they are digits.
QString ChaveTelefoneCadastrado(const QString& telefone);

} // namespace text
