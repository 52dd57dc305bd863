#pragma once

// What the last publication left in the cloud, kept in the school's database
// so that the next one sends only what changed since: for each student, a
// fingerprint of the rows that were sent and the fingerprint the cloud
// computed over the rows it kept of them (fetched from the cloud only when
// some students go, see Publicada::semNuvemDosAlunos); for the school, the count of its
// rows and the fingerprint of the students' (see sqlConferencia()) as the
// cloud computed them in the publication's transaction, before it committed,
// and the cloud's definitions of the grades' columns. An hour in which none of
// them changed sends nothing. The students' lines must add up to the school's
// line: a record that does not (restored in part, say) is no record.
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

// The school's rows in the cloud, counted and fingerprinted by the cloud.
struct ConferenciaDaNuvem {
    std::uint64_t linhas = 0;
    QString impressao;
    // The cloud's definitions of the grades' columns.
    QString colunas;
    // Whether the fingerprint took every row (see sqlConferencia()).
    bool inteira = true;
    // The fingerprint of the summary that the cloud's index script keeps of
    // the school's grades, read with the rest (see sqlResumo()), where it
    // told something.
    std::optional<QString> resumo;
    bool operator==(const ConferenciaDaNuvem& outra) const
    {
        return linhas == outra.linhas && impressao == outra.impressao && colunas == outra.colunas;
    }
};

struct Publicada {
    struct Aluno {
        // The student's rows that the cloud kept.
        std::uint64_t linhas = 0;
        // What was sent, when the cloud took every row; without it the
        // student's rows go again next time.
        std::optional<QString> impressao;
        // The cloud's fingerprint of the rows it kept; empty where the
        // publication of every row checked the students by their counts
        // alone (see semNuvemDosAlunos).
        QString nuvem;
    };
    ConferenciaDaNuvem nuvem;
    // Whether every row of the school was last sent, the school's rows
    // found by number (every variant of the CNPJ the cloud may hold), less
    // than a day ago.
    bool verificadaHoje = false;
    QHash<QString, Aluno> alunos;
    // Whether the record lacks the cloud's fingerprint of every student, as
    // a publication of every row leaves it: the first publication that
    // sends some students asks the cloud for them, and keeps them.
    bool semNuvemDosAlunos = false;
};

// The school's fingerprint from its students' as the cloud computes it.
QString impressaoDaEscola(const QHash<QString, Publicada::Aluno>& alunos);
// Whether the students' lines add up to the school's: their rows to its rows,
// and their fingerprints to its fingerprint, unless no student has one.
bool consistente(const Publicada& publicada);

class UltimaPublicacao {
public:
    // `nuvem` names the cloud's server and database; `cnpj` holds the
    // school's CNPJ digits. A record of another cloud or CNPJ is no record.
    UltimaPublicacao(db::Connection& local, QString nuvem, QString cnpj);

    // What the last publication left, if a whole record of it is kept and
    // its parts agree with each other.
    std::optional<Publicada> ler();

    // Before the cloud's rows change where nothing would undo a failure: a
    // record of rows that may be gone must not be trusted.
    void esquecer();

    // After the cloud committed: what it now holds. `alunos` are the
    // students sent this time; with `todos`, they are all of the school's,
    // every row went, and any other student's record goes.
    void gravar(const ConferenciaDaNuvem& nuvem, const QHash<QString, Publicada::Aluno>& alunos, bool todos);

    // An hour that found the cloud as the record says, by reading the
    // school's rows: the summary's fingerprint read with them, for the next
    // hour to compare.
    void anotarResumo(const ConferenciaDaNuvem& nuvem);

private:
    void criar();
    void executar(const QString& sql);

    db::Connection& local_;
    QString nuvem_;
    QString cnpj_;
    bool disponivel_ = true;
};

} // namespace grades
