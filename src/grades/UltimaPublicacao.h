#pragma once

// What the last publication left in the cloud, kept in the school's database
// so that the next one sends only what changed since: for each student, a
// fingerprint of the rows that were sent; for the school, the count and the
// sum that the cloud itself computed over its rows of the school just before
// it committed them. An hour in which neither changed sends nothing.
//
// The record is only ever a shortcut: when it cannot be read or written (a
// user without rights on its tables, a session lost half-way) the
// publication replaces every row of the school, as it would without it.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace db {
class Connection;
}

namespace grades {

// A student's rows as the publication sends them: how many, and two sums of
// a hash of each row's values, so that the order of the rows is no part of
// it.
struct Impressao {
    std::uint64_t linhas = 0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;

    void somar(const QStringList& valores);
    QString texto() const;
    bool operator==(const Impressao&) const = default;
};

// The school's rows in the cloud, counted and summed by the cloud.
struct ConferenciaDaNuvem {
    std::uint64_t linhas = 0;
    std::uint64_t soma = 0;
    bool operator==(const ConferenciaDaNuvem&) const = default;
};

struct Publicada {
    struct Aluno {
        // The student's rows that the cloud kept.
        std::uint64_t linhas = 0;
        // What was sent, when the cloud took every row; without it the
        // student's rows go again next time.
        std::optional<QString> impressao;
    };
    ConferenciaDaNuvem nuvem;
    // Whether the school's rows were last found by number (every variant of
    // the CNPJ the cloud may hold) less than a day ago.
    bool verificadaHoje = false;
    QHash<QString, Aluno> alunos;
};

class UltimaPublicacao {
public:
    // `nuvem` names the cloud's server and database; `cnpj` holds the
    // school's CNPJ digits. A record of another cloud or CNPJ is no record.
    UltimaPublicacao(db::Connection& local, QString nuvem, QString cnpj);

    // What the last publication left, if a whole record of it is kept.
    std::optional<Publicada> ler();

    // Before the cloud's rows change where nothing would undo a failure: a
    // record of rows that may be gone must not be trusted.
    void esquecer();

    // After the cloud committed: what it now holds. `alunos` are the
    // students sent this time; with `todos`, they are all of the school's,
    // and any other student's record goes.
    void gravar(const ConferenciaDaNuvem& nuvem, bool verificada, const QHash<QString, Publicada::Aluno>& alunos,
                bool todos);

    // The school's rows were found by number and agreed with the record.
    void verificada();

private:
    void criar();
    void executar(const QString& sql);

    db::Connection& local_;
    QString nuvem_;
    QString cnpj_;
    bool disponivel_ = true;
};

} // namespace grades
