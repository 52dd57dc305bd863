#pragma once

// Publishing the school year's grades: the school's rows in the cloud are
// replaced by the grades extracted from the local database.

#include "db/Batches.h"
#include "db/Query.h"
#include "grades/Notas.h"
#include "grades/UltimaPublicacao.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
class ResultSet;
} // namespace db

namespace jobs {
class Andamento;
class Vez;
} // namespace jobs

namespace grades {

class Publicacao {
public:
    struct Resultado {
        // The rows the extraction gave.
        std::size_t extraidas = 0;
        // The INSERT of each row the cloud refused, line by line.
        std::vector<QStringList> recusadas;
        // The same rows as an operator reads them: whose grade, of which
        // subject, and the cloud's reason. Nothing else of the student.
        struct Recusa {
            QString aluno;
            QString disciplina;
            QString motivo;
        };
        std::vector<Recusa> motivos;
        // The rows sent this time, of how many students: every row, or only
        // those of the students whose grades changed since the last
        // publication, or none when the cloud already had them all
        // (`atualizadas`).
        std::size_t enviadas = 0;
        std::size_t alunos = 0;
        bool atualizadas = false;
    };

    // `vez` is checked before the cloud's rows are touched and again before
    // they are committed.
    Publicacao(db::Connection& local, db::Connection& nuvem, jobs::Andamento& andamento, jobs::Vez& vez);

    // Publishes the grades of `ano`. A failure raises: in a transaction the
    // cloud then has the school's grades as they were, and the error says so.
    // `resultado()` tells how far it went either way.
    void executar(const QString& ano);
    const Resultado& resultado() const { return resultado_; }

private:
    // What this publication does, once it has compared the extraction and
    // the cloud with the record of the last one.
    enum class Modo { Nada, Alguns, Todos };

    struct Linha {
        LinhaNota valores;
        QString tupla;
    };

    void extrair(const QString& ano);
    void substituirNaNuvem(const QString& cnpj);
    void substituir(const QString& cnpj);
    void calcularImpressoes();
    void jaAtualizadas();
    Modo decidir(const QString& cnpj);
    ConferenciaDaNuvem conferencia(const QString& cnpj, Busca busca);
    bool temResumo();
    bool tabelasDoResumo();
    bool resumoConfere(const QString& cnpj);
    // The sent students' rows as the cloud answers for them.
    struct DosAlunos {
        QHash<QString, Publicada::Aluno> alunos;
        bool semAluno = false; // a row of the school without codcli
        bool cortadas = false; // a fingerprint that could not take every row
    };
    DosAlunos impressoesDosAlunos(const QString& cnpj);
    void lerAlunos(const db::ResultSet& naNuvem, DosAlunos& resposta);
    QString sqlDaConferencia(const QString& cnpj, Busca busca, bool& comResumo);
    std::pair<ConferenciaDaNuvem, DosAlunos> conferenciaEAlunos(const QString& cnpj, Busca busca);
    void ampliarConcatenacao();
    // What the cloud's answers say of the rows: what was sent and kept, rows
    // of someone else or rows missing, or nothing a record can keep.
    enum class Conferencia { Confere, NaoConfere, SemImpressao };
    Conferencia aceitar(const ConferenciaDaNuvem& naNuvem, DosAlunos dosAlunos);
    QString chaveDeUmaColuna();
    void apagarDaEscola(const QString& cnpj);
    void apagarDosAlunos(const QString& cnpj);
    void apagarPorChaves(const QString& chave, const QString& cnpj, const QStringList& literais);
    void adiantarExclusao(const QString& cnpj);
    void terminarExclusao();
    void apagar(const QString& sql);
    void gravarUltimaPublicacao();
    void comecarTransacao();
    void publicar(const QString& cnpj);
    LinhaNota linhaAtual() const;
    void ler();
    bool lerProxima();
    void enviar();
    void umPorUm(const std::vector<Linha>& linhas);
    void conferir(const QString& cnpj);
    static ConferenciaDaNuvem lerConferencia(const db::ResultSet& naNuvem, bool comResumo);
    QHash<QString, std::uint64_t> enviadasPorAluno() const;
    ConferenciaDaNuvem conferenciaDoEnvio(const QString& cnpj, bool& porContagens);
    bool completar(const DosAlunos& dosAlunos);

    db::Connection& local_;
    db::Connection& nuvem_;
    jobs::Andamento& andamento_;
    jobs::Vez& vez_;
    db::Query eu{QStringLiteral("eu"), local_};
    db::Query qryNotas{QStringLiteral("qryNotas"), nuvem_};
    Resultado resultado_;

    // What asking the cloud about its table raised while the extraction ran.
    std::exception_ptr descricaoDaNuvem_;
    bool transacional_ = false;
    // How the school's rows are found by number: through the column of the
    // cloud's index script where it is there.
    Busca porNumero_ = Busca::PorNumero;
    // Whether the cloud keeps the summary of the index script (asked once
    // per publication), and what an hour that read the school's rows found
    // of it, for the record.
    std::optional<bool> resumo_;
    // Whether the summary's triggers are told through the script's view.
    bool pelaView_ = false;
    std::optional<ConferenciaDaNuvem> resumoAnotado_;
    // The deletes of the school's rows sent ahead and not yet answered, and
    // the rows each must find.
    bool exclusaoAdiantada_ = false;
    std::vector<std::size_t> esperadas_;
    // The transaction runs at REPEATABLE READ (the cloud's binary log records
    // statements).
    bool repetivel_ = false;
    // Whether this session's group_concat_max_len was raised already.
    bool concatenacaoAmpliada_ = false;
    // Rows already sent stay in the cloud whatever happens next.
    bool semTransacao_ = false;
    // The extraction's columns in the order lerLinha() takes them.
    std::vector<db::Field> campos_;
    std::optional<db::Batch<Linha>> lote_;
    std::optional<db::InFlight<Linha>> emVoo_;
    QStringList ultima_; // the labels of the last row read

    // The record of the last publication, what it holds, and what this
    // extraction gives each student.
    std::optional<UltimaPublicacao> ultimaPublicacao_;
    std::optional<Publicada> publicada_;
    QHash<QString, Impressao> atuais_;
    bool impressoesValidas_ = false;
    Modo modo_ = Modo::Todos;
    // Only these students' rows go (Modo::Alguns), and the rows the record
    // says they have in the cloud.
    QSet<QString> soAlunos_;
    std::uint64_t linhasDosAlunos_ = 0;
    // The rows of each student that the cloud refused.
    QHash<QString, std::uint64_t> recusadasPorAluno_;
    // The school's rows as the cloud counted and fingerprinted them before
    // the commit, and the students' rows sent this time.
    std::optional<ConferenciaDaNuvem> conferida_;
    QHash<QString, Publicada::Aluno> nuvemDosAlunos_;
    // Whether this publication fetched the cloud's fingerprints of the
    // students the record lacked, for the record to keep.
    bool completada_ = false;
};

} // namespace grades
