// The hour when the only devices that changed are some registered since the
// last reading, none of them this school's: most hours of a national list,
// where guardians of other schools register all day.

#include "db/Connection.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "devices/Respostas.h"
#include "devices/Sincronia.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <QSet>

#include <algorithm>

namespace devices {

std::optional<ResultadoDaSincronia> Sincronia::soOsNovos(const QString& chave, const QString& nuvem,
                                                         const Memoria& memoria, const db::ResultSet& resumo)
{
    const QString pergunta = QStringLiteral("pelo resumo da lista de aparelhos");
    const std::int64_t maior = inteiro(resumo.value(0, 0), pergunta);
    const std::int64_t linhas = inteiro(resumo.value(0, 1), pergunta);
    const std::uint64_t soma = semSinal(resumo.value(0, 2), pergunta);
    const std::int64_t novas = resumo.value(0, 3) ? inteiro(resumo.value(0, 3), pergunta) : 0;
    const std::uint64_t dasNovas = resumo.value(0, 4) ? semSinal(resumo.value(0, 4), pergunta) : 0;
    // Without the rows above the highest key read, the rows are those the
    // last reading left: else something else changed, and every row is read.
    if (novas == 0 || linhas - novas != *memoria.linhas || (soma ^ dasNovas) != *memoria.resumo
        || maior < memoria.maiorChave)
        return std::nullopt;

    // The new rows, and those that leave the margin as it moves up.
    const std::int64_t limite = memoria.maiorChave - margemDeChaves;
    const std::int64_t novoLimite = std::max(limite, maior - margemDeChaves);
    db::Query lista(QStringLiteral("qryLista"), nuvem_);
    lista.setSql(sqlNovosEDaMargem(chave, limite, novoLimite, memoria.maiorChave));
    lista.open();
    const std::size_t codigo = lista.indexOf(chave);
    const std::size_t tel = lista.indexOf(QStringLiteral("tel"));
    const std::size_t digito = lista.indexOf(colunaDoResumo);
    const QSet<QString> daEscola(memoria.chavesDaEscola.cbegin(), memoria.chavesDaEscola.cend());
    const QSet<std::int64_t> conhecidas(memoria.chaves.cbegin(), memoria.chaves.cend());
    const QString daLinha = QStringLiteral("pela chave dos aparelhos (%1)").arg(chave);
    // What the next run asks about: the rows asked about now, less those
    // that leave the margin.
    std::int64_t linhasDepois = linhas;
    std::uint64_t somaDepois = soma;
    for (std::size_t row = 0; row < lista.recordCount(); ++row) {
        const db::Cell valor = lista.value(row, codigo);
        const std::int64_t este = inteiro(valor ? std::optional<QByteArrayView>(*valor) : std::nullopt, daLinha);
        // A new device of this school's: it takes its place among the known
        // ones by name, which only reading them all tells.
        if (este > memoria.maiorChave && daEscola.contains(text::ChaveTelefone(lista.text(row, tel))))
            return std::nullopt;
        if (este > novoLimite || conhecidas.contains(este))
            continue;
        const db::Cell r = lista.value(row, digito);
        --linhasDepois;
        somaDepois ^= semSinal(r ? std::optional<QByteArrayView>(*r) : std::nullopt, daLinha);
    }
    Aplicacao aplicacao(local_, ano_, andamento_, vez_);
    aplicacao.aplicarAparelhos(memoria.aparelhos);
    // The devices and keys remembered stay as they are: only the row that
    // tells the margin and the fingerprint changes.
    andamento_.eventos();
    vez_.confirmar();
    if (memoriaDisponivel_) {
        try {
            local_.execute(QStringLiteral("UPDATE %1 SET maior_chave = %2, conjunto_linhas = %3, conjunto_resumo = %4"
                                          " WHERE nuvem = %5")
                               .arg(jobs::tabelaDaNuvemDeAparelhos)
                               .arg(std::max(memoria.maiorChave, maior))
                               .arg(linhasDepois)
                               .arg(somaDepois)
                               .arg(local_.literal(nuvem)));
        } catch (const db::Error&) {
            // The next run reads more. A lost session is the next job's
            // failure too.
            if (!local_.connected())
                throw;
        }
    }
    return ResultadoDaSincronia{ModoDeLeitura::Novos, memoria.aparelhos.size(), aplicacao.gravadas(),
                                aplicacao.trocas()};
}

} // namespace devices
