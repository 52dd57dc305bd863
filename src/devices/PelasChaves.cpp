/*
 * Asks the cloud for the devices of some phone keys in one statement and turns the reply into
 * records. Columns are found by name, ignoring case: imei and tel must be there, while the others
 * leave their field empty when the reply lacks them. Rows found by pattern are then checked
 * against the keys asked for, and rows found through the key column are not.
 */
#include "devices/PelasChaves.h"

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "devices/Aparelhos.h"
#include "text/Normalizacao.h"

#include <QSet>

namespace devices {

namespace {

// The column's position in the reply, or none.
std::optional<std::size_t> coluna(const db::ResultSet& lidas, const QString& nome)
{
    for (std::size_t i = 0; i < lidas.columns().size(); ++i) {
        if (lidas.columns()[i].name.compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace

std::vector<AparelhoDaChave> aparelhosPelasChaves(db::Connection& nuvem, const QStringList& chaves,
                                                  const QString& chave, bool porIndice, bool todasAsColunas)
{
    todasAsColunas = todasAsColunas || chave.isEmpty();
    // The flag reaches only the pattern statement; through the key column it changes nothing.
    const QStringList sql = porIndice ? sqlPorChaves(chaves, chave)
                                      : sqlPorPadroesDasChaves(chaves, chave, todasAsColunas);
    const db::ResultSet lidas = nuvem.query(sql.join(QLatin1Char('\n')));
    const QString pergunta = QStringLiteral("pela chave dos aparelhos (%1)").arg(chave);
    const std::optional<std::size_t> imei = coluna(lidas, QStringLiteral("imei"));
    const std::optional<std::size_t> tel = coluna(lidas, QStringLiteral("tel"));
    if (!imei || !tel)
        throw db::unexpectedReply(pergunta, QStringLiteral("as colunas imei e tel"), sql.join(QLatin1Char('\n')));
    // A reply without this column leaves codigo unset rather than failing, and
    // Sincronia::aparelhosDasChaves then takes 0 for it.
    const std::optional<std::size_t> codigo = chave.isEmpty() ? std::nullopt : coluna(lidas, chave);
    const std::optional<std::size_t> responsavel = coluna(lidas, QStringLiteral("responsavel"));
    const std::optional<std::size_t> cadastro = coluna(lidas, colunaDoCadastro);
    // The pattern may find more than the keys asked for: the key decides.
    const QSet<QString> procuradas(chaves.cbegin(), chaves.cend());
    std::vector<AparelhoDaChave> achados;
    for (std::size_t linha = 0; linha < lidas.rowCount(); ++linha) {
        AparelhoDaChave achado;
        achado.aparelho = {lidas.text(linha, *imei), lidas.text(linha, *tel)};
        // The phone is normalised again here, so a row that merely fits the pattern is dropped
        // before its code is read.
        if (!porIndice && !procuradas.contains(text::ChaveTelefone(achado.aparelho.tel)))
            continue;
        if (codigo) {
            // One code that is not a whole number throws and abandons the whole reading, so the
            // caller never gets a partial list.
            bool ok = false;
            achado.codigo = db::requiredValue(lidas, linha, *codigo, pergunta).toLongLong(&ok);
            if (!ok)
                throw db::unexpectedReply(pergunta, QStringLiteral("um número inteiro"));
        }
        if (responsavel)
            achado.responsavel = lidas.text(linha, *responsavel);
        if (cadastro)
            achado.cadastro = lidas.text(linha, *cadastro);
        achados.push_back(std::move(achado));
    }
    return achados;
}

} // namespace devices
