/*
 * Narrows the pending announcements to those the cloud may already hold, so that only these need
 * to be asked about one by one. Rows are counted by day on both sides, and a day on which the
 * cloud has more than the school's database has marked as sent makes its pending rows suspect. The
 * suspects' positions are then handed to the caller's check in batches limited by rows and bytes.
 * A further helper turns a result set into rows of cells.
 */
#include "announcements/JaNaNuvem.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/ResultSet.h"

#include <QHash>
#include <QStringList>

namespace announcements {

namespace {

// The positions in colunasDeIdentidade().
constexpr std::size_t dia = 1;
constexpr std::size_t cnpj = 4;

} // namespace

namespace {

// How many rows of these schools each of these days has, on one side.
QHash<QString, qlonglong> porDia(db::Connection& conexao, const QStringList& escolas, const QStringList& dias,
                                 const QString& mais)
{
    QStringList literaisDasEscolas;
    for (const QString& escola : escolas)
        literaisDasEscolas << conexao.literal(escola);
    QStringList literaisDosDias;
    for (const QString& umDia : dias)
        literaisDosDias << conexao.literal(umDia);
    // `mais` goes in as it is after the second list, so it must be empty or begin with its own "
    // AND". A day with no rows is absent from the result, and the callers' value() reads it as 0.
    const db::ResultSet resultado = conexao.query(
        QStringLiteral("SELECT DATE_FORMAT(`dtComunicado`, '%Y-%m-%d'), COUNT(*) FROM cadcomunicado"
                       " WHERE `cnpj` IN (%1) AND `dtComunicado` IN (%2)%3 GROUP BY 1")
            .arg(literaisDasEscolas.join(QStringLiteral(", ")), literaisDosDias.join(QStringLiteral(", ")), mais));
    QHash<QString, qlonglong> contagem;
    for (std::size_t r = 0; r < resultado.rowCount(); ++r)
        contagem.insert(resultado.text(r, 0), resultado.text(r, 1).toLongLong());
    return contagem;
}

// NULL and empty text both come out empty, so callers that must tell them apart test the cell
// itself.
QString texto(const db::Cell& valor)
{
    return valor ? QString::fromUtf8(*valor) : QString();
}

} // namespace

std::vector<std::size_t> talvezNaNuvem(db::Connection& local, db::Connection& nuvem,
                                       const std::vector<ComunicadoEmVoo>& pendentes)
{
    QStringList escolasNaNuvem;
    QStringList escolasNaEscola;
    QStringList dias;
    for (const ComunicadoEmVoo& pendente : pendentes) {
        if (!pendente.local[dia] || !pendente.local[cnpj] || !pendente.nuvem[cnpj])
            continue;
        // The school's cnpj is taken from each side's own version of the row, as each database is
        // searched by the value it stores.
        escolasNaEscola << texto(pendente.local[cnpj]);
        escolasNaNuvem << texto(pendente.nuvem[cnpj]);
        // Cut to yyyy-MM-dd, the form DATE_FORMAT gives the keys of the counts.
        dias << texto(pendente.local[dia]).left(10);
    }
    escolasNaEscola.removeDuplicates();
    escolasNaNuvem.removeDuplicates();
    dias.removeDuplicates();
    QHash<QString, qlonglong> naNuvem;
    QHash<QString, qlonglong> enviadas;
    // An empty IN () is not valid SQL. The three lists are filled together, so a day here means
    // there are schools too.
    if (!dias.isEmpty()) {
        naNuvem = porDia(nuvem, escolasNaNuvem, dias, QString());
        enviadas = porDia(local, escolasNaEscola, dias, QStringLiteral(" AND `Enviado` = 'S'"));
    }
    std::vector<std::size_t> posicoes;
    for (std::size_t i = 0; i < pendentes.size(); ++i) {
        const db::Row& linha = pendentes[i].local;
        // Without a day or a school, a row is always asked about.
        const QString doDia = texto(linha[dia]).left(10);
        // With 40 rows marked as sent and 42 in the cloud, the day's pending rows are all suspect;
        // with 40 and 40, none is. The counts join all the schools of the run.
        if (!linha[dia] || !linha[cnpj] || !pendentes[i].nuvem[cnpj] || naNuvem.value(doDia) > enviadas.value(doDia))
            posicoes.push_back(i);
    }
    return posicoes;
}

void porLotesDosQueTalvezTenha(db::Connection& local, db::Connection& nuvem,
                               const std::vector<ComunicadoEmVoo>& pendentes,
                               const std::function<void(const std::vector<std::size_t>&)>& conferir)
{
    // The values go twice in the question: half of what a statement takes.
    db::forEachBatch(
        talvezNaNuvem(local, nuvem, pendentes), 200, db::batchBytes(nuvem) / 2,
        [&](std::size_t i) {
            // An estimate: each value counts its length plus 16 bytes for what surrounds it, and a
            // NULL counts 16.
            std::uint64_t bytes = 0;
            for (const db::Cell& valor : pendentes[i].nuvem)
                bytes += valor ? static_cast<std::uint64_t>(valor->size()) + 16 : 16;
            return bytes;
        },
        conferir);
}

std::vector<db::Row> linhasDe(const db::ResultSet& resultado)
{
    std::vector<db::Row> linhas;
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        db::Row linha;
        for (std::size_t c = 0; c < resultado.columns().size(); ++c) {
            const auto valor = resultado.value(r, c);
            // A NULL stays an empty cell, distinct from an empty text.
            linha.push_back(valor ? db::Cell(valor->toByteArray()) : db::Cell());
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

} // namespace announcements
