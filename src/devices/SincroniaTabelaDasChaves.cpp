// The hourly device job where the cloud has the table of the schools' keys.

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "devices/Aplicacao.h"
#include "devices/ChavesNaNuvem.h"
#include "devices/Respostas.h"
#include "devices/Sincronia.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <algorithm>
#include <iterator>

namespace devices {

namespace {

// Keys per statement of the rewrite.
constexpr std::size_t chavesPorComando = 500;

} // namespace

bool Sincronia::temTabelaDasChaves()
{
    const db::TableKeys& colunas = nuvem_.schema().tableKeys(nuvem_.settings().database, tabelaDasChavesNaNuvem);
    return colunas.comparable.contains(QStringLiteral("cnpj"), Qt::CaseInsensitive)
        && colunas.comparable.contains(QStringLiteral("chave"), Qt::CaseInsensitive);
}

QString Sincronia::cnpjDaEscola()
{
    const db::ResultSet escola = local_.query(QStringLiteral("SELECT cnpj FROM cadempresa LIMIT 1"));
    return escola.rowCount() == 1 ? text::SoNumeros(escola.text(0, 0)) : QString();
}

std::optional<ResultadoDaSincronia> Sincronia::pelaTabelaDasChaves(const QString& chave)
{
    // A school without a CNPJ has no rows of its own there.
    const QString cnpj = cnpjDaEscola();
    if (cnpj.count(QLatin1Char('0')) == cnpj.size())
        return std::nullopt;
    // Another memory than the one of the other ways: a run that goes back
    // to them (the table dropped) reads the whole list first.
    const QString nuvem = (QStringLiteral("chaves ") + identidade(chave)).left(255);
    memoriaDisponivel_ = prepararMemoria();
    const std::optional<Memoria> memoria = lembrar(nuvem);
    const QStringList chavesDaEscola = chavesDosTelefones();
    andamento_.eventos();

    // Where the cloud keeps the summary of the school's devices and it is
    // what it was at the last reading, with the same keys, nothing changed:
    // one line, none of the devices read.
    if (memoria && memoria->linhas && memoria->resumo && memoria->maiorChave > 0
        && memoria->chavesDaEscola == chavesDaEscola && resumoConfere(cnpj, chave, *memoria)) {
        Aplicacao aplicacao(local_, ano_, andamento_, vez_);
        aplicacao.aplicarAparelhos(memoria->aparelhos);
        return ResultadoDaSincronia{ModoDeLeitura::Lembrada, memoria->aparelhos.size(), aplicacao.gravadas(),
                                    aplicacao.trocas()};
    }

    db::ResultSet resumo;
    try {
        resumo = comImpressao([&](bool pelaView) {
            return sqlResumoDaTabelaDasChaves(cnpj, chave, resumoDosAparelhos_, pelaView).join(QLatin1Char('\n'));
        });
    } catch (const db::Error&) {
        // The table dropped since this session asked for its columns, or
        // the summary's tables.
        if (!nuvem_.connected())
            throw;
        if (!resumoDosAparelhos_)
            return std::nullopt;
        resumoDosAparelhos_ = false;
        try {
            resumo = nuvem_.query(sqlResumoDaTabelaDasChaves(cnpj, chave).join(QLatin1Char('\n')));
        } catch (const db::Error&) {
            if (!nuvem_.connected())
                throw;
            return std::nullopt;
        }
    }
    const QString pergunta = QStringLiteral("pelo resumo dos aparelhos das chaves da escola");
    // The summary's fingerprint at the moment of the digest (0: none).
    std::int64_t impressao = resumoDosAparelhos_ && resumo.value(0, 4) ? inteiro(resumo.value(0, 4), pergunta) : 0;
    const ResumoDasChaves naNuvem{inteiro(resumo.value(0, 0), pergunta),
                                  resumo.value(0, 1) ? semSinal(resumo.value(0, 1), pergunta) : 0};
    if (naNuvem != resumoDasChaves(chavesDaEscola)) {
        // The keys the cloud holds are those the memory says only when
        // their digest says so (a run stopped in the middle of the rewrite,
        // where the table has no transactions, or the rows emptied by
        // hand, leave others): then only what changed is written.
        const bool comoNaMemoria = memoria && resumoDasChaves(memoria->chavesDaEscola) == naNuvem;
        try {
            reescreverChaves(cnpj, chavesDaEscola, comoNaMemoria ? &memoria->chavesDaEscola : nullptr);
        } catch (const db::Error&) {
            // A user who may not write the table, or another school's CNPJ
            // in the cloud's per-school list: the ways without it.
            if (!nuvem_.connected())
                throw;
            return std::nullopt;
        }
        // The rewrite counted in the summary: its fingerprint now, read
        // before the devices (a write in between is counted after it).
        impressao = impressaoDoResumo(cnpj);
    } else if (memoria && memoria->linhas && memoria->resumo && memoria->chavesDaEscola == chavesDaEscola
               && inteiro(resumo.value(0, 2), pergunta) == *memoria->linhas
               && (resumo.value(0, 3) ? semSinal(resumo.value(0, 3), pergunta) : 0) == *memoria->resumo) {
        Aplicacao aplicacao(local_, ano_, andamento_, vez_);
        aplicacao.aplicarAparelhos(memoria->aparelhos);
        if (impressao != memoria->maiorChave) {
            // The summary moved, the devices did not: its new fingerprint
            // remembered, for the next runs to ask it alone.
            Memoria nova = *memoria;
            nova.maiorChave = impressao;
            guardar(nuvem, nova);
        }
        return ResultadoDaSincronia{ModoDeLeitura::Lembrada, memoria->aparelhos.size(), aplicacao.gravadas(),
                                    aplicacao.trocas()};
    }

    const db::ResultSet agora = local_.query(QStringLiteral("SELECT UTC_TIMESTAMP()"));
    const Lido lido = ler(sqlAparelhosDaTabelaDasChaves(cnpj, chave), chave, true);
    Aplicacao aplicacao(local_, ano_, andamento_, vez_);
    const std::vector<bool> casam = aplicacao.aplicarAparelhos(lido.aparelhos);
    Memoria nova;
    nova.chavesDaEscola = chavesDaEscola;
    // Read again whole once a day, like the other ways' memories.
    nova.completaEm = memoria ? memoria->completaEm
                              : QString::fromUtf8(
                                  db::requiredValue(agora, 0, 0, QStringLiteral("pela hora do servidor local")));
    std::int64_t linhas = 0;
    std::uint64_t soma = 0;
    for (std::size_t i = 0; i < lido.aparelhos.size(); ++i) {
        ++linhas;
        soma ^= lido.resumos[i];
        if (casam[i]) {
            nova.chaves.push_back(lido.chaves[i]);
            nova.aparelhos.push_back(lido.aparelhos[i]);
        }
    }
    nova.linhas = linhas;
    nova.resumo = soma;
    nova.maiorChave = impressao;
    guardar(nuvem, nova);
    return ResultadoDaSincronia{ModoDeLeitura::PelaTabelaDasChaves, lido.aparelhos.size(), aplicacao.gravadas(),
                                aplicacao.trocas()};
}

// A question with the summary's fingerprint, its triggers read through the
// index script's view; where the cloud refuses it (a script without the
// view, or a user who may not read it), the same question with the triggers
// the server shows, for this run's questions.
db::ResultSet Sincronia::comImpressao(const std::function<QString(bool)>& sql)
{
    if (pelaView_) {
        try {
            return nuvem_.query(sql(true));
        } catch (const db::Error&) {
            if (!nuvem_.connected())
                throw;
            pelaView_ = false;
        }
    }
    return nuvem_.query(sql(false));
}

// Whether the summary of the school's devices is what the memory says, and
// the memory's first device and the school's first key still in the cloud.
bool Sincronia::resumoConfere(const QString& cnpj, const QString& chave, const Memoria& memoria)
{
    if (!resumoDosAparelhos_)
        return false;
    db::ResultSet conferencia;
    try {
        conferencia = comImpressao([&](bool pelaView) {
            return sqlConferenciaDoResumoDosAparelhos(
                cnpj, chave,
                memoria.chaves.empty() ? std::nullopt : std::optional<std::int64_t>(memoria.chaves.front()),
                memoria.chavesDaEscola.isEmpty() ? QString() : memoria.chavesDaEscola.front(), pelaView);
        });
    } catch (const db::Error&) {
        // No summary here (the script's older version, or its tables
        // dropped): the digest, as without it.
        if (!nuvem_.connected())
            throw;
        resumoDosAparelhos_ = false;
        return false;
    }
    const QString pergunta = QStringLiteral("pelo resumo dos aparelhos da escola");
    return conferencia.value(0, 0) && inteiro(conferencia.value(0, 0), pergunta) == memoria.maiorChave
        && inteiro(conferencia.value(0, 1), pergunta) == 1;
}

// The summary's fingerprint now (0: none, or no summary).
std::int64_t Sincronia::impressaoDoResumo(const QString& cnpj)
{
    if (!resumoDosAparelhos_)
        return 0;
    try {
        const db::ResultSet impressao = comImpressao([&](bool pelaView) {
            return QStringLiteral("select ") + sqlImpressaoDoResumoDosAparelhos(cnpj, pelaView);
        });
        return impressao.value(0, 0)
                 ? inteiro(impressao.value(0, 0), QStringLiteral("pelo resumo dos aparelhos da escola"))
                 : 0;
    } catch (const db::Error&) {
        if (!nuvem_.connected())
            throw;
        resumoDosAparelhos_ = false;
        return 0;
    }
}

void Sincronia::reescreverChaves(const QString& cnpj, const QStringList& chavesDaEscola, const QStringList* naNuvem)
{
    QStringList sair;
    QStringList entrar = chavesDaEscola;
    if (naNuvem) {
        entrar.clear();
        std::set_difference(naNuvem->cbegin(), naNuvem->cend(), chavesDaEscola.cbegin(), chavesDaEscola.cend(),
                            std::back_inserter(sair));
        std::set_difference(chavesDaEscola.cbegin(), chavesDaEscola.cend(), naNuvem->cbegin(), naNuvem->cend(),
                            std::back_inserter(entrar));
    }
    andamento_.eventos();
    vez_.confirmar();
    nuvem_.begin(db::Connection::Isolation::RepeatableRead);
    try {
        if (!naNuvem)
            nuvem_.execute(sqlApagarChaves(cnpj));
        db::forEachBatch(nuvem_, sair, chavesPorComando,
                         [&](const QStringList& lote) { nuvem_.execute(sqlApagarChaves(cnpj, lote)); });
        QStringList partes = partesDasChaves(cnpj, entrar);
        // One row first: a user the server refuses is told so by it, before
        // the rest of the list goes.
        if (!partes.isEmpty())
            nuvem_.execute(sqlInserirChaves({partes.takeFirst()}));
        db::forEachBatch(nuvem_, partes, chavesPorComando,
                         [this](const QStringList& lote) { nuvem_.execute(sqlInserirChaves(lote)); });
        nuvem_.commit();
    } catch (...) {
        nuvem_.rollback();
        throw;
    }
}

} // namespace devices
