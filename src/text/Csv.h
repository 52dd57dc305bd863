#pragma once

// Tables written for a spreadsheet: Excel and LibreOffice in Portuguese open
// them with the accents and the columns right when the file is UTF-8 with a
// byte order mark, the fields are separated by ";" and each line ends with
// CR LF. A field is quoted (RFC 4180) when it holds the separator, a quote
// or a line break; a quote inside is doubled.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace text {

// One field as it goes in the file. `deOutraConta`: a value that someone
// other than the operator may have written (a name, a phone, the text of an
// announcement): one that begins with "=", "+", "-", "@", a tab or a
// carriage return would be taken by the spreadsheet for a formula, and gets
// an apostrophe in front, so that it shows as the text it is.
QString campoCsv(const QString& valor, bool deOutraConta = true);

// One line: its fields, each through campoCsv(), and CR LF.
QString linhaCsv(const QStringList& campos);

// The whole file: the byte order mark, the header line, then the lines. The
// header's fields are the program's own and go as they are.
QByteArray arquivoCsv(const QStringList& cabecalho, const std::vector<QStringList>& linhas);

} // namespace text
