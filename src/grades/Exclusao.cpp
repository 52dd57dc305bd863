// Deleting the school's rows from the cloud's grades, before the new ones go
// in.
//
// A cloud whose binary log records statements (binlog_format=STATEMENT)
// refuses every write at READ COMMITTED; there the transaction runs at
// REPEATABLE READ. The deletes still go by the keys, each found through the
// primary key, which they are made to use: at that level too they lock the
// school's rows alone, with no gap around them (a scan would keep a lock on
// every row it read), and the keys are read without locks; other schools
// still do not wait for ours. What that level changes is the final check: its
// reads see the table as it was at the transaction's first read, so rows of
// the school that another writer commits afterwards escape it. Another
// publication of the school does not: its delete, or ours, waits for the
// other's rows and then finds fewer than it read, and fails.

#include "grades/Publicacao.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <algorithm>
#include <utility>

namespace grades {

namespace {

const QString tabela = QStringLiteral("notas");

// The school's rows deleted by key, so many keys to a statement.
constexpr std::size_t chavesPorComando = 5000;
// Fewer at REPEATABLE READ: MariaDB turns a list of a thousand values or more
// (its in_predicate_conversion_threshold) into a join with a table of them,
// which reads the whole table and, at that level, keeps a lock on every row,
// other schools' too.
constexpr std::size_t chavesPorComandoRepetivel = 900;

} // namespace

void Publicacao::apagar(const QString& sql)
{
    qryNotas.close();
    qryNotas.clearSql();
    qryNotas.addSql(sql);
    qryNotas.execSql();
}

// A column that tells the table's rows apart on its own, if there is one.
QString Publicacao::chaveDeUmaColuna()
{
    const db::TableKeys& chaves = nuvem_.schema().tableKeys(nuvem_.settings().database, tabela);
    for (const QStringList& colunas : chaves.inOrder()) {
        if (colunas.size() == 1)
            return colunas[0];
    }
    return QString();
}

// In the transaction the school's rows go by their keys, when the table has a
// key of one column: read without locks first, then deleted through the key's
// index, so that the delete holds the school's own rows and waits for no
// other school's.
void Publicacao::apagarDaEscola(const QString& cnpj)
{
    if (modo_ == Modo::Alguns) {
        apagarDosAlunos(cnpj);
        return;
    }
    const QString chave = transacional_ ? chaveDeUmaColuna() : QString();
    if (chave.isEmpty()) {
        apagar(sqlDelete(cnpj, porNumero_));
        return;
    }
    const db::ResultSet daEscola = nuvem_.query(sqlChavesDaEscola(chave, cnpj, porNumero_));
    const bool binaria = daEscola.columns().at(0).binary;
    const db::Escape escape = nuvem_.escaper();
    QStringList literais;
    for (std::size_t linha = 0; linha < daEscola.rowCount(); ++linha) {
        if (const auto valor = daEscola.value(linha, 0))
            literais << literalDeChave(*valor, binaria, escape);
    }
    apagarPorChaves(chave, cnpj, literais);
}

// The rows of the students whose grades changed, found through the index on
// cnpj. They must be the rows the record gives those
// students: where they are not (a row the cloud's codcli takes for another
// student's, rows someone else wrote), every row of the school goes instead.
void Publicacao::apagarDosAlunos(const QString& cnpj)
{
    const QString chave = chaveDeUmaColuna();
    const db::Escape escape = nuvem_.escaper();
    QStringList alunos;
    for (const QString& aluno : soAlunos_)
        alunos << db::literal(aluno, escape);
    QStringList literais;
    db::forEachBatch(nuvem_, alunos, chavesPorComandoRepetivel, [&](const QStringList& codclis) {
        const db::ResultSet dosAlunos = nuvem_.query(sqlChavesDosAlunos(chave, cnpj, codclis));
        const bool binaria = dosAlunos.columns().at(0).binary;
        for (std::size_t linha = 0; linha < dosAlunos.rowCount(); ++linha) {
            if (const auto valor = dosAlunos.value(linha, 0))
                literais << literalDeChave(*valor, binaria, escape);
        }
    });
    if (static_cast<std::uint64_t>(literais.size()) != linhasDosAlunos_) {
        modo_ = Modo::Todos;
        soAlunos_.clear();
        apagarDaEscola(cnpj);
        return;
    }
    apagarPorChaves(chave, cnpj, literais);
}

void Publicacao::apagarPorChaves(const QString& chave, const QString& cnpj, const QStringList& literais)
{
    const db::TableKeys& chaves = nuvem_.schema().tableKeys(nuvem_.settings().database, tabela);
    esperadas_.clear();
    const std::size_t porComando = repetivel_ ? chavesPorComandoRepetivel : chavesPorComando;
    db::forEachBatch(nuvem_, literais, porComando, [&](const QStringList& valores) {
        // The deletes go one after the other, without waiting in between.
        nuvem_.send(repetivel_ && chaves.primaryKey == QStringList{chave}
                        ? sqlDeletePorChavesPrimarias(chave, cnpj, valores, porNumero_)
                        : sqlDeletePorChaves(chave, cnpj, valores, porNumero_));
        esperadas_.push_back(static_cast<std::size_t>(valores.size()));
    });
    if (!exclusaoAdiantada_)
        terminarExclusao();
}

// Where every row of the school goes in a transaction, its rows in the cloud
// are deleted while the program works out what each student's rows are now:
// the deletes are sent, and their answers read before the first insert. A
// failure in between leaves the cloud as it was all the same: the
// transaction is undone.
void Publicacao::adiantarExclusao(const QString& cnpj)
{
    if (chaveDeUmaColuna().isEmpty())
        return;
    exclusaoAdiantada_ = true;
    apagarDaEscola(cnpj);
}

void Publicacao::terminarExclusao()
{
    exclusaoAdiantada_ = false;
    const std::vector<std::size_t> esperadas = std::move(esperadas_);
    esperadas_.clear();
    // Each delete must find every key it names. One that finds fewer met rows
    // that changed since they were read: another run of this school published
    // meanwhile, and its rows would stay beside these.
    std::size_t lidas = 0;
    std::size_t naoEncontradas = 0;
    for (const std::size_t esperada : esperadas) {
        const std::uint64_t encontradas = nuvem_.finish();
        lidas += esperada;
        if (encontradas < esperada)
            naoEncontradas += esperada - static_cast<std::size_t>(encontradas);
    }
    if (naoEncontradas > 0) {
        throw db::Error(QStringLiteral("As notas da escola mudaram na nuvem durante a publicação (outra publicação da "
                                       "escola ao mesmo tempo?): %1 das %2 notas lidas já não estavam lá")
                            .arg(naoEncontradas)
                            .arg(lidas));
    }
}

} // namespace grades
