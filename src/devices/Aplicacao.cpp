#include "devices/Aplicacao.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "devices/Aparelhos.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace devices {

namespace {

// Slots committed together with their record: few enough that the students'
// rows are not held long from the office, many enough that the first run at
// a school (every slot filled) does not commit each one.
constexpr std::size_t gravacoesPorTransacao = 100;

} // namespace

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
    // The gauge moves only as slots are written, so a list that changes nothing would leave it at
    // the start without this.
    if (total > 0)
        andamento_.posicao(total);
    return lista.recordCount();
}

void Aplicacao::anotar(const QString& codcli, Responsavel responsavel, const QString& antigo, const QString& novo)
{
    // An empty slot filled is no change of device; neither is the same IMEI
    // written again with other blanks around it.
    if (!antigo.trimmed().isEmpty() && antigo.trimmed() != novo.trimmed())
        trocas_.push_back({codcli, slot(responsavel), antigo, novo});
    if (!registrar_)
        return;
    if (std::optional<jobs::CampoGravado> campo = jobs::campoGravado(codcli, slot(responsavel), antigo, novo))
        aRegistrar_.push_back(std::move(*campo));
}

void Aplicacao::prepararRegistro()
{
    if (registroPreparado_)
        return;
    registroPreparado_ = true;
    if (vez_.execucao() == 0)
        return;
    try {
        jobs::criarSeFaltarem(local_, {jobs::tabelaDasTrocas});
        registrar_ = true;
        transacoesProprias_ = !local_.inTransaction();
    } catch (const db::Error&) {
        // Without the table the slots are written as ever, unrecorded.
        if (!local_.connected())
            throw;
    }
}

void Aplicacao::antesDaGravacao()
{
    prepararRegistro();
    if (registrar_ && transacoesProprias_ && !local_.inTransaction())
        local_.begin(db::Connection::Isolation::ReadCommitted);
}

void Aplicacao::confirmarGravacoes()
{
    if (registrar_ && !aRegistrar_.empty()) {
        // A refused record is not asked again: the rest go unrecorded.
        registrar_ = jobs::registrarCampos(local_, vez_.execucao(), aRegistrar_);
        aRegistrar_.clear();
    }
    if (transacoesProprias_ && local_.inTransaction()) {
        vez_.confirmar();
        local_.commit();
    }
}

void Aplicacao::desfazerGravacoes() noexcept
{
    // A slot the server refused ends the job with the slots before it kept,
    // as each committed on its own did: those go now, with their record.
    // A session lost, or a transaction the server gave up on, took them.
    try {
        if (transacoesProprias_ && local_.inTransaction() && local_.connected() && local_.transactionStands()) {
            if (registrar_ && !aRegistrar_.empty())
                jobs::registrarCampos(local_, vez_.execucao(), aRegistrar_);
            local_.commit();
        }
    } catch (const db::Error&) {
        // The job's own error is the one told.
    }
    aRegistrar_.clear();
    if (transacoesProprias_ && local_.inTransaction())
        local_.rollback();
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
            try {
                antesDaGravacao();
                vez_.confirmar();
                const QString antigo = qryTelefones.fieldByName(slot(responsavel)).asString();
                qryTelefones.edit();
                qryTelefones.fieldByName(slot(responsavel)).setAsString(aparelho.imei);
                qryTelefones.post();
                ++gravadas_;
                anotar(qryTelefones.fieldByName(QStringLiteral("codcli")).asString(), responsavel, antigo,
                       aparelho.imei);
                confirmarGravacoes();
            } catch (...) {
                desfazerGravacoes();
                throw;
            }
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
    try {
        for (std::size_t i = 0; i < gravacoes.size(); ++i) {
            const Gravacao& gravacao = gravacoes[i];
            qryTelefones.setRecNo(gravacao.matricula + 1);
            antesDaGravacao();
            vez_.confirmar();
            qryTelefones.edit();
            qryTelefones.fieldByName(slot(responsaveis[gravacao.responsavel])).setAsString(gravacao.imei);
            qryTelefones.post();
            ++gravadas_;
            const Matricula& matricula = matriculas[gravacao.matricula];
            anotar(matricula.codcli, responsaveis[gravacao.responsavel], matricula.imeis[gravacao.responsavel],
                   gravacao.imei);
            if ((i + 1) % gravacoesPorTransacao == 0 || i + 1 == gravacoes.size())
                confirmarGravacoes();
            andamento_.posicao(static_cast<int>(static_cast<std::size_t>(total) * (i + 1) / gravacoes.size()));
            if (i % 100 == 99)
                andamento_.eventos();
        }
    } catch (...) {
        desfazerGravacoes();
        throw;
    }
    return casamComAlgumTelefone(matriculas, aparelhos);
}

} // namespace devices
