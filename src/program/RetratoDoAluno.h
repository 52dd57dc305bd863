#pragma once

// One student as the guardians' app sees it, for the office that hears "I
// installed the app and see nothing": each guardian's phones and the key each
// gives, the devices of those keys in the cloud, what each slot holds and
// which run wrote it, whether the grades reach the cloud, the announcements
// of the last days, and the first thing that keeps the app empty, in one
// sentence the office can read to the guardian. It only reads: nothing is
// written on either server, and the cloud is asked once, by the keys.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace program {

struct TelefoneDoRetrato {
    QString coluna; // "telpai"...
    QString telefone; // as the school keeps it
    QString chave; // eight digits, empty when it gives none
    QString semChave; // why it gives none: "tem menos de oito algarismos"...
};

struct AparelhoDoRetrato {
    QString imei;
    QString tel;
    QString responsavel;
    QString cadastro;
    QString chave;
};

struct ResponsavelDoRetrato {
    QString nome; // "pai", "mãe", "responsável"
    QString campo; // "IMEIPai"...
    std::vector<TelefoneDoRetrato> telefones; // the filled ones
    std::vector<AparelhoDoRetrato> aparelhos; // of this guardian's keys, in the list's order
    QString imei; // what the slot holds now
    // The run that wrote what it holds, as the runs' record tells it, or
    // empty when no record says so.
    QString gravadoPor;
    // When the last run that wrote the slot wrote something else (the
    // slot written since by hand, in the school's database): that run and
    // what it wrote, "execução 3 de ... gravou 351111".
    QString ultimaGravacao;
    // What the next run leaves in the slot, from the devices above.
    QString aGravar;
    // Another student of the year, first with this guardian's key, whose
    // slot the device fills instead (a brother or sister, say).
    QString outroAluno;
};

struct RetratoDoAluno {
    QString codcli;
    QString ano;
    bool encontrado = false; // a student of that code at the school
    QString nome;
    // The enrolment of the year ("cursando", "transferido"...), empty when
    // none; and the years of the others.
    std::optional<QString> matricula;
    QStringList outrosAnos;
    std::array<ResponsavelDoRetrato, 3> responsaveis;
    bool nuvemPorIndice = false; // asked through the key column

    // Grades: the school's rows of the year, those the next publication
    // sends, and what the last one left in the cloud (when recorded).
    std::uint64_t notasNaEscola = 0;
    std::uint64_t notasAPublicar = 0;
    std::optional<std::uint64_t> notasNaNuvem;
    QString publicadaEm;

    // Announcements of the last days: waiting, sent, read.
    int dias = 30;
    std::uint64_t naFila = 0;
    std::uint64_t enviados = 0;
    std::uint64_t lidos = 0;
    QString ultimaLeitura;

    // The first thing that keeps the app empty, or that all is well.
    QString motivo;
};

// The picture of the student `codcli` for the school year `ano`. Raises
// db::Error when a question fails (the line dropped, a refused statement):
// no picture is better than half of one.
RetratoDoAluno retratoDoAluno(db::Connection& local, db::Connection& nuvem, const QString& codcli, const QString& ano,
                              int dias = 30);

// The sentence of `motivo`, worked out from the rest.
QString motivoDoRetrato(const RetratoDoAluno& retrato);

// The picture as plain text, its parts in order, as both faces show it.
struct PartesDoRetrato {
    QString aluno;
    QString telefones;
    QString notas;
    QString comunicados;
};
PartesDoRetrato partesDoRetrato(const RetratoDoAluno& retrato);
QString textoDoRetrato(const RetratoDoAluno& retrato);

// A phone key as the office reads it to a guardian: "8765-4321".
QString finalDoTelefone(const QString& chave);

} // namespace program
