#include "devices/Aplicacao.h"

#include "devices/Aparelhos.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <algorithm>
#include <array>
#include <utility>

namespace devices {

Aplicacao::Aplicacao(db::Connection& local, QString ano, jobs::Andamento& andamento, jobs::Vez& vez)
    : local_(local)
    , ano_(std::move(ano))
    , andamento_(andamento)
    , vez_(vez)
{
}

std::size_t Aplicacao::aplicarLista(db::Query& lista)
{
    const auto total = static_cast<int>(lista.recordCount());
    andamento_.inicio(total);

    std::vector<Aparelho> aparelhos;
    const std::size_t imei = lista.indexOf(QStringLiteral("imei"));
    const std::size_t tel = lista.indexOf(QStringLiteral("tel"));
    for (std::size_t row = 0; row < lista.recordCount(); ++row)
        aparelhos.push_back({lista.text(row, imei), lista.text(row, tel)});

    // Without an IMEI to write, the students are not even read.
    if (std::any_of(aparelhos.cbegin(), aparelhos.cend(), temImei))
        aplicarTodos(aparelhos, total);
    if (total > 0)
        andamento_.posicao(total);
    return lista.recordCount();
}

void Aplicacao::anotarTroca(const QString& codcli, Responsavel responsavel, const QString& antigo, const QString& novo)
{
    // An empty slot filled is no change of device; neither is the same IMEI
    // written again with other blanks around it.
    if (!antigo.trimmed().isEmpty() && antigo.trimmed() != novo.trimmed())
        trocas_.push_back({codcli, slot(responsavel), antigo, novo});
}

std::vector<bool> Aplicacao::aplicarAparelhos(const std::vector<Aparelho>& aparelhos)
{
    const auto total = static_cast<int>(aparelhos.size());
    andamento_.inicio(total);
    std::vector<bool> casam = aplicarTodos(aparelhos, total);
    if (total > 0)
        andamento_.posicao(total);
    return casam;
}

void Aplicacao::aplicarUm(const Aparelho& aparelho, bool eventos)
{
    if (!temImei(aparelho))
        return;
    const QString chave = text::ChaveTelefone(aparelho.tel);
    // A phone without a key is no family's.
    if (chave.isEmpty())
        return;
    for (const Responsavel responsavel : responsaveis) {
        qryTelefones.close();
        qryTelefones.setSql(sqlAlunosDoTelefone(responsavel, ano_, chave));
        qryTelefones.open();
        if (eventos)
            andamento_.eventos();
        if (qryTelefones.recordCount() > 0) {
            vez_.confirmar();
            const QString antigo = qryTelefones.fieldByName(slot(responsavel)).asString();
            qryTelefones.edit();
            qryTelefones.fieldByName(slot(responsavel)).setAsString(aparelho.imei);
            qryTelefones.post();
            ++gravadas_;
            anotarTroca(qryTelefones.fieldByName(QStringLiteral("codcli")).asString(), responsavel, antigo,
                        aparelho.imei);
            if (eventos)
                andamento_.eventos();
        }
    }
}

std::vector<bool> Aplicacao::aplicarTodos(const std::vector<Aparelho>& aparelhos, int total)
{
    qryTelefones.close();
    qryTelefones.setSql(sqlAlunosComTelefones(ano_));
    qryTelefones.open();
    andamento_.eventos();
    std::vector<Matricula> matriculas;
    matriculas.reserve(qryTelefones.recordCount());
    const db::Field codcli = qryTelefones.fieldByName(QStringLiteral("codcli"));
    std::array<db::Field, 3> vagas{qryTelefones.fieldByName(slot(Responsavel::Pai)),
                                   qryTelefones.fieldByName(slot(Responsavel::Mae)),
                                   qryTelefones.fieldByName(slot(Responsavel::Responsavel))};
    std::array<std::vector<db::Field>, 3> telefones;
    for (std::size_t r = 0; r < responsaveis.size(); ++r) {
        for (const QString& coluna : colunasDeTelefone(responsaveis[r]))
            telefones[r].push_back(qryTelefones.fieldByName(coluna));
    }
    for (qryTelefones.first(); !qryTelefones.eof(); qryTelefones.next()) {
        Matricula matricula{codcli.asString(), {}, {}};
        for (std::size_t r = 0; r < vagas.size(); ++r) {
            matricula.imeis[r] = vagas[r].asString();
            for (const db::Field& telefone : telefones[r]) {
                if (!telefone.isNull())
                    matricula.telefones[r] << telefone.asString();
            }
        }
        matriculas.push_back(std::move(matricula));
    }

    const std::vector<Gravacao> gravacoes = planejarGravacoes(matriculas, aparelhos);
    for (std::size_t i = 0; i < gravacoes.size(); ++i) {
        const Gravacao& gravacao = gravacoes[i];
        qryTelefones.setRecNo(gravacao.matricula + 1);
        vez_.confirmar();
        qryTelefones.edit();
        qryTelefones.fieldByName(slot(responsaveis[gravacao.responsavel])).setAsString(gravacao.imei);
        qryTelefones.post();
        ++gravadas_;
        const Matricula& matricula = matriculas[gravacao.matricula];
        anotarTroca(matricula.codcli, responsaveis[gravacao.responsavel], matricula.imeis[gravacao.responsavel],
                    gravacao.imei);
        andamento_.posicao(static_cast<int>(static_cast<std::size_t>(total) * (i + 1) / gravacoes.size()));
        if (i % 100 == 99)
            andamento_.eventos();
    }
    return casamComAlgumTelefone(matriculas, aparelhos);
}

} // namespace devices
