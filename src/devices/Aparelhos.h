#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace devices {

// The device list, searched by guardian name or phone. The text must
// already be escaped for a string literal; "%" and "_" stay wildcards.
QStringList sqlPesquisa(const QString& textoEscapado);

// What the hourly run asks the cloud for, once a full list has been read:
// the devices already known to match this school's phones (by their keys)
// and every device whose key is above `limite`, in the list's order. Equal
// names keep the order `conhecidas` gives (the order the last reading had
// them in), and any other device of the same name comes after them, by key.
// Each row also carries `resumo`, a
// fingerprint of what the matching reads of it (key, IMEI, phone, name).
// `chave` is the table's auto-increment column.
QStringList sqlConjunto(const QString& chave, const QStringList& conhecidas, qint64 limite);

// The same rows told in one line: the table's highest key, how many rows,
// and the exclusive-or of their fingerprints. While these stay as they were
// the rows are the same, in the same order. Then the same two of the rows
// whose key is above `desde` (those registered since the last reading).
QStringList sqlResumoDoConjunto(const QString& chave, const QStringList& conhecidas, qint64 limite, qint64 desde);

// The key, phone and fingerprint of the rows that leave the margin as it
// moves from `limite` to `novoLimite`, and of those above `desde`.
QStringList sqlNovosEDaMargem(const QString& chave, qint64 limite, qint64 novoLimite, qint64 desde);

// The devices whose phone key is one of `chaves` (digits only, escaped
// already), through the column that packaging/cloud/indices.sql adds, in
// the list's order (equal names by `chave`, the table's key, when given).
QStringList sqlPorChaves(const QStringList& chaves, const QString& chave);
inline const QString colunaDaChaveDeTelefone = QStringLiteral("peraluz_chave_telefone");

// Without that column: the devices whose phone's last eight digits are one
// of `chaves` (eight digits each), found by a pattern of the phone, with
// `chave`, the table's key (or, with `todasAsColunas`, every column). The
// pattern may find a phone whose key is another (the server's own idea of a
// digit): the key decides.
QStringList sqlPorPadroesDasChaves(const QStringList& chaves, const QString& chave, bool todasAsColunas = false);

// The first 64 bits of the MD5 of the columns the matching and the order
// read (the key `chave`, quoted, the IMEI, the phone, the name): a device's
// fingerprint.
QString resumoDaLinha(const QString& chave);

// The name of the fingerprint column of sqlConjunto().
inline const QString colunaDoResumo = QStringLiteral("peraluz_resumo");

// The three guardians whose phones a device can match, in the order they
// are tried, each with the student's slot that receives the IMEI.
enum class Responsavel { Pai, Mae, Responsavel };
constexpr std::array<Responsavel, 3> responsaveis{Responsavel::Pai, Responsavel::Mae, Responsavel::Responsavel};
QString slot(Responsavel responsavel);

// The enrolments of the school year whose student has, in one of this
// guardian's phone columns, a number that ends with the phone key once its
// hyphens are removed, by student code: the first row is the student whose
// slot gets the IMEI. The key is eight digits (text::ChaveTelefone): with
// one, "ends with" is the equality of the two keys.
QStringList sqlAlunosDoTelefone(Responsavel responsavel, const QString& ano, const QString& chave);

// Every enrolment of the school year with the student's slots and phones,
// in the same order, for matching every device in one pass.
QStringList sqlAlunosComTelefones(const QString& ano);

// The phone columns of each guardian, in the order they are tested.
QStringList colunasDeTelefone(Responsavel responsavel);

} // namespace devices
