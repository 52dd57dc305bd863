#pragma once

#include "db/Literal.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace grades {

// The grades of the school year, one row per student and subject, for the
// students enrolled that year ("cursando") who have a filled guardian slot.
QStringList sqlExtracao(const QString& ano);

// The school's session as the extraction needs it, an assignment for SET
// SESSION. The extraction groups by subject and student and reads the
// school's name, the class and the dates beside them, one value each per
// group, which a server with ONLY_FULL_GROUP_BY in its sql_mode (as MySQL 5.7
// on ships, or a MariaDB set up like one) refuses. The session drops that one
// mode and keeps every other one the server has.
QString modoDaSessaoLocal();

// One extracted row, each column as its text; dates already as yyyymmdd.
struct LinhaNota {
    QString fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina;
    QString m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno, codperiodo;
    QString dtDigBimestre1, dtDigBimestre2, dtDigBimestre3, dtDigBimestre4, dtDigResultadoFinal, dtLimDigPremio;
    QString ordemboletim;
};

// The columns of the extraction that make a LinhaNota, in its order, and
// whether each is a date (taken as yyyymmdd).
struct ColunaExtraida {
    const char* nome;
    bool data;
};
const std::vector<ColunaExtraida>& colunasExtraidas();
// The row from its columns' texts, in the order of colunasExtraidas().
LinhaNota linhaDe(const QStringList& valores);

// Reads one extracted row: `texto` gives a column's text, `data` a date
// column as yyyymmdd.
using Leitor = std::function<QString(const char* coluna)>;
LinhaNota lerLinha(const Leitor& texto, const Leitor& data);

// Escapes a value for use between apostrophes, in the connection's
// character set (see db::literal()).
using Escape = db::Escape;

// The 27 lines of the INSERT of one row into the cloud's grades.
QStringList sqlInsert(const LinhaNota& linha, const Escape& escape);

// The same row as one parenthesised list of values, in the column order of
// sqlInsertLote(), with the same values as sqlInsert() gives.
QString tuplaInsert(const LinhaNota& linha, const Escape& escape);

// One INSERT of many rows given by tuplaInsert().
QString sqlInsertLote(const QStringList& tuplas);

// How the school's rows are found in the cloud. By number, the CNPJ digits
// unquoted: every row whose cnpj the server reads as that number, leading
// zeros, blanks and all; on a text column no index serves it, and the server
// reads every school's rows. By the column, the same rows through the index
// of the number the cloud's index script keeps beside cnpj
// (colunaDoNumeroDoCnpj): the rows whose number the column holds, and those
// it marks as its server's to read (-1), read by the server. By text, the
// digits quoted: the rows as the program writes them, found through an index
// on cnpj. On a numeric column the three are the same.
enum class Busca { PorNumero, PelaColuna, PorTexto };
QString condicaoDaEscola(const QString& cnpjDigitos, Busca busca);

// The column of the cloud's grades, made by packaging/cloud/indices.sql,
// that holds the number the server reads in cnpj.
inline const QString colunaDoNumeroDoCnpj = QStringLiteral("peraluz_cnpj_numero");

// What tells a set of the school's cloud rows from another, computed by the
// cloud from each row's values as it stored them and returns them, over the
// columns the publication writes (NULL told apart from empty text): an MD5 of
// each row's quoted values; for each student, the MD5 of its rows'
// fingerprints in order; for the school, the MD5 of its students'
// fingerprints in order. No edit of some rows can keep it, as one can keep a
// sum. sqlConferencia() answers with one line: the count of the school's
// rows, the school's fingerprint, the fingerprint of the cloud's definitions
// of the grades' columns (types, lengths, character sets), and whether the
// server's group_concat_max_len kept every fingerprint (1) or not (0).
QString sqlConferencia(const QString& cnpjDigitos, Busca busca = Busca::PorNumero);

// The same line with one more column, the fingerprint of the summary that
// the cloud's index script keeps of each school's grades (see sqlResumo()).
// `pelaView`: its triggers read through the script's view jobs::viewDosGatilhos
// (where Publicacao found it) rather than from the server's own tables.
QString sqlConferenciaComResumo(const QString& cnpjDigitos, Busca busca, bool pelaView = false);

// The school's line of the check before the commit of a publication of every
// row: sqlConferencia()'s (or sqlConferenciaComResumo()'s) and three columns
// more, so that the students' lines need not come back: how many of the
// students' lines have no codcli, how many of the rows found are not found by
// text, and the XOR of the first 64 bits of the MD5 of each student's codcli
// (its UTF-8 bytes in upper-case hexadecimal), a colon and its count of rows,
// which impressaoDasContagens() computes from what was sent.
QString sqlConferenciaDoEnvio(const QString& cnpjDigitos, Busca busca, bool comResumo, bool pelaView = false);
std::uint64_t impressaoDasContagens(const QHash<QString, std::uint64_t>& linhasPorAluno);

// The table of the summary, made by packaging/cloud/indices.sql with the
// triggers that keep it: for each number of CNPJ, a count that every write
// of any program in notas raises.
inline const QString tabelaDoResumo = QStringLiteral("peraluz_notas_resumo");
// A line for each write the triggers could not count.
inline const QString tabelaDasFalhasDoResumo = QStringLiteral("peraluz_notas_resumo_falhas");

// The hourly question where the cloud keeps the summary, a line that reads
// none of the school's rows: how many rows the school has (counted through
// the index on cnpj, the rows found by text), the fingerprint of the cloud's
// definitions of the grades' columns, and the fingerprint of the summary: the
// school's count of writes and that of the rows whose number only the server
// reads (-1), the last write the triggers could not count, the triggers
// (each one's name, event and when it was made) and when the two tables were
// made. NULL where any of the three triggers is
// missing or the school has no line in the summary: then it tells nothing.
QString sqlResumo(const QString& cnpjDigitos, bool pelaView = false);

// Each student's line of the same: codcli, its rows, its fingerprint, and
// whether the fingerprint took every row. Only the students given (codcli
// values already quoted for the statement), or every one of the school's
// when none is; the school's rows found by text.
QString sqlImpressoesDosAlunos(const QString& cnpjDigitos, const QStringList& codclis = {});

// The values of a row as the INSERT sends them, before escaping, in the
// column order of sqlInsertLote().
QStringList valoresEnviados(const LinhaNota& linha);

// The keys of the school's rows of some students (codcli values already
// quoted for the statement), read without locks, found through the index on
// cnpj.
QString sqlChavesDosAlunos(const QString& chave, const QString& cnpjDigitos, const QStringList& codclis);

// The DELETE of every cloud row of the school, found by number (or by the
// column) so that stored keys with leading zeros match too.
QString sqlDelete(const QString& cnpjDigitos, Busca busca = Busca::PorNumero);

// The keys of the school's cloud rows, read without locking anything: a
// delete that scans the table for them would wait for every row other
// schools hold in their open publications. `chave` is the name of a column
// that identifies a row on its own, as the server writes it.
QString sqlChavesDaEscola(const QString& chave, const QString& cnpjDigitos, Busca busca = Busca::PorNumero);

// A key as read from the cloud, written back into a statement: bytes as a
// hexadecimal literal, so that any byte at all finds its row again (read as
// text they would not); text between apostrophes, escaped.
QString literalDeChave(QByteArrayView valor, bool binaria, const Escape& escape);

// The DELETE of those of the school's rows whose keys are given, each as
// literalDeChave() writes it: found by the key's index, it locks only them.
QString sqlDeletePorChaves(const QString& chave, const QString& cnpjDigitos, const QStringList& chaves,
                           Busca busca = Busca::PorNumero);
// The same through the table's primary key, whatever the server would rather
// do: where many keys make a scan of the table look cheaper, a scan at
// REPEATABLE READ keeps a lock on every row it read, other schools' too.
QString sqlDeletePorChavesPrimarias(const QString& chave, const QString& cnpjDigitos, const QStringList& chaves,
                                    Busca busca = Busca::PorNumero);

// A date as the cloud's grades take it: yyyymmdd.
QString dataNumerica(const QDate& data);

} // namespace grades
