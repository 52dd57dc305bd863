#pragma once

// The cloud's table of each school's phone keys, which the cloud's index
// script makes (packaging/cloud/indices.sql): one row per school (by the
// digits of its CNPJ) and phone key of its guardians. The program rewrites
// the school's rows only when its keys change, and every hour asks, in one
// line, for a digest of those rows and of the devices whose phone key is one
// of them: exactly the devices the whole list would apply, new, edited or
// deleted, read again only when their digest is not what it was.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace devices {

inline const QString tabelaDasChavesNaNuvem = QStringLiteral("peraluz_chaves_das_escolas");

// How many keys and the exclusive-or of the first 64 bits of each key's MD5:
// what sqlResumoDaTabelaDasChaves() tells of the cloud's rows, worked out here.
struct ResumoDasChaves {
    std::int64_t chaves = 0;
    std::uint64_t resumo = 0;
    bool operator==(const ResumoDasChaves&) const = default;
};
ResumoDasChaves resumoDasChaves(const QStringList& chaves);

// One row: the school's keys in the cloud (count, digest as above), then the
// devices of those keys (count, exclusive-or of each device's fingerprint,
// the one sqlConjunto() gives), and, asked for, the fingerprint of the
// summary (sqlImpressaoDoResumoDosAparelhos()) of the same moment. `cnpj`
// is digits, `chave` the device table's auto-increment column.
QStringList sqlResumoDaTabelaDasChaves(const QString& cnpj, const QString& chave, bool comImpressao = false,
                                       bool pelaView = false);

// The devices of the school's keys in the list's order (equal names by
// `chave`), each with its fingerprint in colunaDoResumo.
QStringList sqlAparelhosDaTabelaDasChaves(const QString& cnpj, const QString& chave);

// The summary of each school's devices that the index script's triggers
// keep (packaging/cloud/indices.sql): per CNPJ, a count that every write of
// any program in cadaparelho raises for the schools that have the device's
// phone key, and every write of the school's rows in the table of the keys;
// and a line for each write the triggers could not count.
inline const QString tabelaDoResumoDosAparelhos = QStringLiteral("peraluz_aparelhos_resumo");
inline const QString tabelaDasFalhasDoResumoDosAparelhos = QStringLiteral("peraluz_aparelhos_resumo_falhas");

// The fingerprint of that summary for the school, one value (a positive
// number below 2^60): the school's count, the last write the triggers could
// not count, the eight triggers (each one's name, table, event and when it was
// made) and when the device table, the table of the keys and the summary's
// two tables were made. NULL where a trigger is missing or the school has no
// line in the summary: then it tells nothing. The triggers and the tables
// are read from the server's own tables, which show triggers only to who may
// make them, or, with `pelaView`, through the script's view of its triggers
// (read with its maker's rights, which a school's own cloud user may read,
// and which tells nothing of any school's rows).
QString sqlImpressaoDoResumoDosAparelhos(const QString& cnpj, bool pelaView = false);

// The hourly question where the summary is kept, one line: its fingerprint,
// and whether the device with key `umAparelho` (one the memory holds) and
// the school's row of `umaChave` (one of its keys) are still there, which a
// TRUNCATE, past the triggers, does not leave; 1 for what is not given.
QString sqlConferenciaDoResumoDosAparelhos(const QString& cnpj, const QString& chave,
                                           std::optional<std::int64_t> umAparelho, const QString& umaChave,
                                           bool pelaView = false);

// The school's rows: all of them, or those of some keys (digits each).
QString sqlApagarChaves(const QString& cnpj);
QString sqlApagarChaves(const QString& cnpj, const QStringList& chaves);
// The rows of these keys, given as the parts of the VALUES list
// (partesDasChaves()), to be cut by db::forEachBatch.
QStringList partesDasChaves(const QString& cnpj, const QStringList& chaves);
QString sqlInserirChaves(const QStringList& partes);

} // namespace devices
