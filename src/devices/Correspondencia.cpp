#include "devices/Correspondencia.h"

#include "text/Normalizacao.h"

#include <algorithm>
#include <map>

namespace devices {

IndiceDeTelefones::IndiceDeTelefones(const std::vector<Matricula>& matriculas, std::size_t responsavel)
{
    for (std::size_t linha = 0; linha < matriculas.size(); ++linha) {
        for (const QString& telefone : matriculas[linha].telefones[responsavel]) {
            const QString chave = text::ChaveTelefoneCadastrado(telefone);
            if (!chave.isEmpty() && !primeiraPorChave_.contains(chave))
                primeiraPorChave_.insert(chave, linha);
        }
    }
}

std::optional<std::size_t> IndiceDeTelefones::primeira(const QString& chave) const
{
    const auto found = primeiraPorChave_.constFind(chave);
    if (chave.isEmpty() || found == primeiraPorChave_.cend())
        return std::nullopt;
    return *found;
}

bool temImei(const Aparelho& aparelho)
{
    return !aparelho.imei.trimmed().isEmpty();
}

std::vector<Gravacao> planejarGravacoes(const std::vector<Matricula>& matriculas,
                                        const std::vector<Aparelho>& aparelhos)
{
    std::vector<IndiceDeTelefones> indices;
    for (std::size_t responsavel = 0; responsavel < responsaveis.size(); ++responsavel)
        indices.emplace_back(matriculas, responsavel);

    // A student enrolled twice has one set of slots: keyed by the student,
    // written through the first of its rows.
    std::map<std::pair<QString, std::size_t>, std::pair<std::size_t, QString>> finais;
    for (const Aparelho& aparelho : aparelhos) {
        if (!temImei(aparelho))
            continue;
        const QString chave = text::ChaveTelefone(aparelho.tel);
        for (std::size_t responsavel = 0; responsavel < indices.size(); ++responsavel) {
            if (const auto linha = indices[responsavel].primeira(chave)) {
                auto& final = finais[{matriculas[*linha].codcli, responsavel}];
                // A null IMEI marks an entry just created. temImei has ruled out empty ones, so
                // later devices replace the IMEI but keep the row.
                if (final.second.isNull())
                    final.first = *linha;
                final.second = aparelho.imei;
            }
        }
    }

    std::vector<Gravacao> gravacoes;
    // Only the last IMEI is compared: if devices A and then B match a slot that already holds B,
    // nothing is written.
    for (const auto& [posicao, final] : finais) {
        const Matricula& matricula = matriculas[final.first];
        if (matricula.imeis[posicao.second] != final.second)
            gravacoes.push_back({final.first, posicao.second, final.second});
    }
    return gravacoes;
}

std::vector<bool> casamComAlgumTelefone(const std::vector<Matricula>& matriculas,
                                        const std::vector<Aparelho>& aparelhos)
{
    std::vector<IndiceDeTelefones> indices;
    for (std::size_t responsavel = 0; responsavel < responsaveis.size(); ++responsavel)
        indices.emplace_back(matriculas, responsavel);
    std::vector<bool> casam;
    casam.reserve(aparelhos.size());
    // One answer per device, in the same order, so callers can pair them by index.
    for (const Aparelho& aparelho : aparelhos) {
        const QString chave = text::ChaveTelefone(aparelho.tel);
        casam.push_back(std::any_of(indices.cbegin(), indices.cend(), [&chave](const IndiceDeTelefones& indice) {
            return indice.primeira(chave).has_value();
        }));
    }
    return casam;
}

} // namespace devices
