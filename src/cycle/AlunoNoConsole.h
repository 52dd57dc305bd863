#pragma once

#include <QString>

namespace cycle {

// --aluno: the picture of one student on standard output, for the school
// year `ano` (empty: this year). Nothing is written on either server. When a
// question fails, says so on standard error and returns JobFailed, with no
// part of the picture printed.
int mostrarAluno(const QString& codcli, const QString& ano);

} // namespace cycle
