#pragma once

#include <QString>
#include <QStringList>

namespace announcements {

// The student list of the "COMUNICADOS" tab: the enrolments of the school
// year whose student's name contains the typed text, in one class (code
// greater than 0) or in all of them. The name must already be escaped for a
// string literal; "%" and "_" in it stay wildcards.
QStringList sqlSelecaoAlunos(const QString& ano, const QString& nomeEscapado, qint64 codturma);

// "QUANTIDADE: " and the count with at least two digits.
QString textoQuantidade(qint64 quantidade);

} // namespace announcements
