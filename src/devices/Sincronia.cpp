#include "devices/Sincronia.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "devices/Correspondencia.h"
#include "devices/MemoriaPorChave.h"
#include "devices/PelasChaves.h"
#include "devices/Respostas.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <utility>

namespace devices {

namespace {

const QString tabela = QStringLiteral("cadaparelho");

// Rows of the remembered devices per INSERT.
constexpr std::size_t linhasPorInsert = 200;

} // namespace

Sincronia::Sincronia(db::Connection& local, db::Connection& nuvem, QString ano, jobs::Andamento& andamento,
                     jobs::Vez& vez)
    : local_(local)
    , nuvem_(nuvem)
    , ano_(std::move(ano))
    , andamento_(andamento)
    , vez_(vez)
{
}

QString Sincronia::chaveDaNuvem()
{
    const db::TableKeys& chaves = nuvem_.schema().tableKeys(nuvem_.settings().database, tabela);
    return chaves.autoIncrement.size() == 1 ? chaves.autoIncrement.front() : QString();
}

QString Sincronia::identidade(const QString& chave)
{
    // The cloud as its server names itself (host name, port, server id),
    // which a relay or another address of the same server does not change.
    // The devices remembered are those of the phones of one school year.
    return QStringLiteral("%1/%2.%3.%4 %5")
        .arg(nuvem_.schema().session().server, nuvem_.settings().database, tabela, chave, ano_)
        .left(255);
}

// Whether the memory's tables are there to read and write, made if missing.
bool Sincronia::prepararMemoria()
{
    try {
        // Made where they are missing, outside the numbered steps of the
        // program's tables: a school whose user may not create or write them
        // still runs, reading the whole list every time.
        jobs::criarSeFaltarem(local_, {jobs::tabelaDaNuvemDeAparelhos, jobs::tabelaDosAparelhosVistos,
                                       jobs::tabelaDasChavesDaEscola});
        return true;
    } catch (const db::Error&) {
        if (!local_.connected())
            throw;
        return false;
    }
}

std::optional<Sincronia::Memoria> Sincronia::lembrar(const QString& nuvem)
{
    if (!memoriaDisponivel_)
        return std::nullopt;
    try {
        return lerMemoria(nuvem);
    } catch (const db::Error&) {
        // A user who may not read it: every run reads the whole list.
        if (!local_.connected())
            throw;
        memoriaDisponivel_ = false;
        return std::nullopt;
    }
}

std::optional<Sincronia::Memoria> Sincronia::lerMemoria(const QString& nuvem)
{
    const db::ResultSet estado = local_.query(
        QStringLiteral("SELECT maior_chave, completa_em, conjunto_linhas, conjunto_resumo,"
                       " nuvem = %1 AND completa_em <= UTC_TIMESTAMP()"
                       " AND completa_em > UTC_TIMESTAMP() - INTERVAL %2 HOUR FROM %3")
            .arg(local_.literal(nuvem))
            .arg(horasEntreLeiturasCompletas)
            .arg(jobs::tabelaDaNuvemDeAparelhos));
    // No row: the first run, or one stopped while it wrote what it read.
    if (estado.rowCount() != 1 || estado.value(0, 4).value_or(QByteArrayView()) != QByteArrayView("1"))
        return std::nullopt;
    const QString pergunta = QStringLiteral("pelo que a execução anterior leu da lista de aparelhos");
    Memoria memoria;
    memoria.maiorChave = inteiro(estado.value(0, 0), pergunta);
    memoria.completaEm = QString::fromUtf8(db::requiredValue(estado, 0, 1, pergunta));
    if (estado.value(0, 2) && estado.value(0, 3)) {
        memoria.linhas = inteiro(estado.value(0, 2), pergunta);
        memoria.resumo = semSinal(estado.value(0, 3), pergunta);
    }
    const db::ResultSet vistos = local_.query(
        QStringLiteral("SELECT chave, imei, tel FROM %1 ORDER BY posicao").arg(jobs::tabelaDosAparelhosVistos));
    for (std::size_t linha = 0; linha < vistos.rowCount(); ++linha) {
        memoria.chaves.push_back(inteiro(vistos.value(linha, 0), pergunta));
        const auto texto = [&](std::size_t coluna) {
            const auto valor = vistos.value(linha, coluna);
            return valor ? QString::fromUtf8(valor->toByteArray()) : QString();
        };
        memoria.aparelhos.push_back({texto(1), texto(2)});
    }
    const db::ResultSet chaves = local_.query(
        QStringLiteral("SELECT chave, aparelhos, resumo FROM %1 ORDER BY chave").arg(jobs::tabelaDasChavesDaEscola));
    QHash<QString, DaChave> porChave;
    for (std::size_t linha = 0; linha < chaves.rowCount(); ++linha) {
        memoria.chavesDaEscola << QString::fromUtf8(db::requiredValue(chaves, linha, 0, pergunta));
        porChave.insert(memoria.chavesDaEscola.back(),
                        {static_cast<std::int64_t>(inteiro(chaves.value(linha, 1), pergunta)),
                         static_cast<quint64>(inteiro(chaves.value(linha, 2), pergunta))});
    }
    // The tables written together agree, or one was emptied or restored
    // apart from the others: then nothing of them is trusted.
    if (porChave != aparelhosPorChave(memoria.chavesDaEscola, memoria.aparelhos))
        return std::nullopt;
    return memoria;
}

Sincronia::Lido Sincronia::ler(const QStringList& sql, const QString& chave, bool comResumo)
{
    db::Query lista(QStringLiteral("qryLista"), nuvem_);
    lista.setSql(sql);
    lista.open();
    const QString pergunta = QStringLiteral("pela chave dos aparelhos (%1)").arg(chave);
    const std::size_t imei = lista.indexOf(QStringLiteral("imei"));
    const std::size_t tel = lista.indexOf(QStringLiteral("tel"));
    const std::size_t codigo = chave.isEmpty() ? 0 : lista.indexOf(chave);
    const std::size_t resumo = comResumo ? lista.indexOf(colunaDoResumo) : 0;
    Lido lido;
    for (std::size_t row = 0; row < lista.recordCount(); ++row) {
        lido.aparelhos.push_back({lista.text(row, imei), lista.text(row, tel)});
        if (chave.isEmpty())
            continue;
        const db::Cell valor = lista.value(row, codigo);
        lido.chaves.push_back(inteiro(valor ? std::optional<QByteArrayView>(*valor) : std::nullopt, pergunta));
        if (comResumo) {
            const db::Cell r = lista.value(row, resumo);
            lido.resumos.push_back(semSinal(r ? std::optional<QByteArrayView>(*r) : std::nullopt, pergunta));
        }
    }
    return lido;
}

// Read from what the layer asks of the table's columns once per session,
// which the key is found from too.
bool Sincronia::temChaveDeTelefone()
{
    const db::TableKeys& colunas = nuvem_.schema().tableKeys(nuvem_.settings().database, tabela);
    return colunas.comparable.contains(colunaDaChaveDeTelefone, Qt::CaseInsensitive);
}

QStringList Sincronia::chavesDosTelefones()
{
    const db::ResultSet alunos = local_.query(sqlAlunosComTelefones(ano_).join(QLatin1Char('\n')));
    QStringList colunas;
    for (const Responsavel responsavel : responsaveis)
        colunas << colunasDeTelefone(responsavel);
    QSet<QString> chaves;
    for (std::size_t linha = 0; linha < alunos.rowCount(); ++linha) {
        // The phone columns follow the code and the three slots.
        for (std::size_t coluna = 4; coluna < 4 + static_cast<std::size_t>(colunas.size()); ++coluna) {
            const auto valor = alunos.value(linha, coluna);
            if (!valor)
                continue;
            const QString chave = text::ChaveTelefoneCadastrado(QString::fromUtf8(valor->toByteArray()));
            if (!chave.isEmpty())
                chaves.insert(chave);
        }
    }
    QStringList lista(chaves.cbegin(), chaves.cend());
    lista.sort();
    return lista;
}

// The cloud's keys of the devices whose phone key is one of `chaves`.
std::vector<std::int64_t> Sincronia::aparelhosDasChaves(const QString& chave, const QStringList& chaves)
{
    std::vector<std::int64_t> achados;
    for (const AparelhoDaChave& achado : aparelhosPelasChaves(nuvem_, chaves, chave, porIndice_))
        achados.push_back(achado.codigo.value_or(0));
    return achados;
}

ResultadoDaSincronia Sincronia::executar()
{
    porIndice_ = temChaveDeTelefone();
    const QString chave = chaveDaNuvem();
    if (porIndice_ && !chave.isEmpty() && temTabelaDasChaves()) {
        if (std::optional<ResultadoDaSincronia> resultado = pelaTabelaDasChaves(chave))
            return *std::move(resultado);
    }
    if (chave.isEmpty() && porIndice_) {
        const Lido lido = ler(sqlPorChaves(chavesDosTelefones(), QString()), QString(), false);
        Aplicacao aplicacao(local_, ano_, andamento_, vez_);
        aplicacao.aplicarAparelhos(lido.aparelhos);
        return {ModoDeLeitura::PorIndice, lido.aparelhos.size(), aplicacao.gravadas(), aplicacao.trocas()};
    }
    if (chave.isEmpty()) {
        // Nothing to tell a new device by: the whole list, as the window reads it.
        db::Query lista(QStringLiteral("qryLista"), nuvem_);
        lista.setSql(sqlPesquisa(nuvem_.escape(QString())));
        lista.open();
        Aplicacao aplicacao(local_, ano_, andamento_, vez_);
        const std::size_t verificados = aplicacao.aplicarLista(lista);
        return {ModoDeLeitura::SemChave, verificados, aplicacao.gravadas(), aplicacao.trocas()};
    }
    const QString nuvem = identidade(chave);
    memoriaDisponivel_ = prepararMemoria();
    const std::optional<Memoria> memoria = lembrar(nuvem);
    const QStringList chavesDaEscola = chavesDosTelefones();
    // A memory without the school's keys (an older program's) cannot tell
    // which keys are new.
    if (!memoria || (memoria->chavesDaEscola.isEmpty() && !chavesDaEscola.isEmpty()))
        return completa(chave, nuvem, chavesDaEscola);
    QStringList novas;
    std::set_difference(chavesDaEscola.cbegin(), chavesDaEscola.cend(), memoria->chavesDaEscola.cbegin(),
                        memoria->chavesDaEscola.cend(), std::back_inserter(novas));
    if (novas.size() > maisChavesNovas)
        return completa(chave, nuvem, chavesDaEscola);

    const std::int64_t limite = memoria->maiorChave - margemDeChaves;
    QStringList conhecidas;
    for (const std::int64_t conhecida : memoria->chaves)
        conhecidas << QString::number(conhecida);
    // The devices of the keys that were not there join the known ones,
    // after them.
    if (!novas.isEmpty()) {
        for (const std::int64_t achado : aparelhosDasChaves(chave, novas))
            conhecidas << QString::number(achado);
    }
    conhecidas.removeDuplicates();
    andamento_.eventos();
    if (memoria->linhas && memoria->resumo && chavesDaEscola == memoria->chavesDaEscola) {
        const db::ResultSet resumo = nuvem_.query(
            sqlResumoDoConjunto(chave, conhecidas, limite, memoria->maiorChave).join(QLatin1Char('\n')));
        const QString pergunta = QStringLiteral("pelo resumo da lista de aparelhos");
        // An emptied or recreated table: the keys seen say nothing of it.
        if (!resumo.value(0, 0) || inteiro(resumo.value(0, 0), pergunta) < limite)
            return completa(chave, nuvem, chavesDaEscola);
        if (inteiro(resumo.value(0, 1), pergunta) == *memoria->linhas
            && semSinal(resumo.value(0, 2), pergunta) == *memoria->resumo) {
            Aplicacao aplicacao(local_, ano_, andamento_, vez_);
            aplicacao.aplicarAparelhos(memoria->aparelhos);
            return {ModoDeLeitura::Lembrada, memoria->aparelhos.size(), aplicacao.gravadas(), aplicacao.trocas()};
        }
        if (std::optional<ResultadoDaSincronia> resultado = soOsNovos(chave, nuvem, *memoria, resumo))
            return *std::move(resultado);
    }

    const Lido lido = ler(sqlConjunto(chave, conhecidas, limite), chave, true);
    Aplicacao aplicacao(local_, ano_, andamento_, vez_);
    const std::vector<bool> casam = aplicacao.aplicarAparelhos(lido.aparelhos);
    Memoria nova;
    nova.chavesDaEscola = chavesDaEscola;
    nova.completaEm = memoria->completaEm;
    nova.maiorChave = memoria->maiorChave;
    for (const std::int64_t lida : lido.chaves)
        nova.maiorChave = std::max(nova.maiorChave, lida);
    // The rows the next run asks about: every one of them was read here.
    const std::int64_t novoLimite = nova.maiorChave - margemDeChaves;
    std::int64_t linhas = 0;
    std::uint64_t resumo = 0;
    for (std::size_t i = 0; i < lido.aparelhos.size(); ++i) {
        if (casam[i]) {
            nova.chaves.push_back(lido.chaves[i]);
            nova.aparelhos.push_back(lido.aparelhos[i]);
        }
        if (casam[i] || lido.chaves[i] > novoLimite) {
            ++linhas;
            resumo ^= lido.resumos[i];
        }
    }
    nova.linhas = linhas;
    nova.resumo = resumo;
    guardar(nuvem, nova);
    return {ModoDeLeitura::Parcial, lido.aparelhos.size(), aplicacao.gravadas(), aplicacao.trocas()};
}

ResultadoDaSincronia Sincronia::completa(const QString& chave, const QString& nuvem, const QStringList& chavesDaEscola)
{
    // When the reading starts, on the school's clock: every run compares
    // with it on the same clock.
    const db::ResultSet agora = local_.query(QStringLiteral("SELECT UTC_TIMESTAMP()"));
    Memoria nova;
    nova.chavesDaEscola = chavesDaEscola;
    // With the phone key column, the devices of this school's phone keys
    // are exactly those the whole list would apply: they are read instead of
    // the whole list (the keys are many, so not every hour).
    Lido lido;
    if (porIndice_) {
        const db::ResultSet maior = nuvem_.query(
            QStringLiteral("SELECT MAX(%1) FROM %2").arg(db::quoted(chave), tabela));
        if (maior.value(0, 0))
            nova.maiorChave = inteiro(maior.value(0, 0), QStringLiteral("pela maior chave dos aparelhos"));
        lido = ler(sqlPorChaves(chavesDaEscola, chave), chave, false);
    } else {
        lido = ler(sqlPesquisa(nuvem_.escape(QString())), chave, false);
    }
    Aplicacao aplicacao(local_, ano_, andamento_, vez_);
    const std::vector<bool> casam = aplicacao.aplicarAparelhos(lido.aparelhos);
    nova.completaEm = QString::fromUtf8(db::requiredValue(agora, 0, 0, QStringLiteral("pela hora do servidor local")));
    for (std::size_t i = 0; i < lido.aparelhos.size(); ++i) {
        nova.maiorChave = std::max(nova.maiorChave, lido.chaves[i]);
        if (casam[i]) {
            nova.chaves.push_back(lido.chaves[i]);
            nova.aparelhos.push_back(lido.aparelhos[i]);
        }
    }
    // No fingerprint yet: the next run reads the rows it will ask about.
    guardar(nuvem, nova);
    return {porIndice_ ? ModoDeLeitura::PorIndice : ModoDeLeitura::Completa, lido.aparelhos.size(),
            aplicacao.gravadas(), aplicacao.trocas()};
}

void Sincronia::guardar(const QString& nuvem, const Memoria& memoria)
{
    andamento_.eventos();
    vez_.confirmar();
    if (!memoriaDisponivel_)
        return;
    const auto texto = [this](const QString& valor) { return local_.literal(valor); };
    // The row goes first and comes back last: where the tables have no
    // transactions, a run stopped in between leaves no row, and the next
    // run reads the whole list.
    local_.begin(db::Connection::Isolation::RepeatableRead);
    try {
        local_.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDaNuvemDeAparelhos));
        local_.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDosAparelhosVistos));
        local_.execute(QStringLiteral("DELETE FROM %1").arg(jobs::tabelaDasChavesDaEscola));
        QStringList linhas;
        for (std::size_t i = 0; i < memoria.aparelhos.size(); ++i) {
            linhas << QStringLiteral("(%1, %2, %3, %4)")
                          .arg(i)
                          .arg(memoria.chaves[i])
                          .arg(texto(memoria.aparelhos[i].imei), texto(memoria.aparelhos[i].tel));
        }
        db::forEachBatch(local_, linhas, linhasPorInsert, [this](const QStringList& lote) {
            local_.execute(QStringLiteral("INSERT INTO %1 (posicao, chave, imei, tel) VALUES %2")
                               .arg(jobs::tabelaDosAparelhosVistos, lote.join(QLatin1Char(','))));
        });
        QStringList chaves;
        const QHash<QString, DaChave> porChave = aparelhosPorChave(memoria.chavesDaEscola, memoria.aparelhos);
        for (const QString& chave : memoria.chavesDaEscola) {
            chaves << QStringLiteral("(%1, %2, %3)")
                          .arg(texto(chave))
                          .arg(porChave.value(chave).aparelhos)
                          .arg(porChave.value(chave).resumo);
        }
        db::forEachBatch(local_, chaves, linhasPorInsert, [this](const QStringList& lote) {
            local_.execute(QStringLiteral("INSERT INTO %1 (chave, aparelhos, resumo) VALUES %2")
                               .arg(jobs::tabelaDasChavesDaEscola, lote.join(QLatin1Char(','))));
        });
        local_.execute(
            QStringLiteral("INSERT INTO %1 (nuvem, maior_chave, completa_em, conjunto_linhas, conjunto_resumo)"
                           " VALUES (%2, %3, %4, %5, %6)")
                .arg(jobs::tabelaDaNuvemDeAparelhos, texto(nuvem))
                .arg(memoria.maiorChave)
                .arg(texto(memoria.completaEm),
                     memoria.linhas ? QString::number(*memoria.linhas) : QStringLiteral("NULL"),
                     memoria.resumo ? QString::number(*memoria.resumo) : QStringLiteral("NULL")));
        local_.commit();
    } catch (const db::Error&) {
        local_.rollback();
        // The slots are written; without the memory the next run reads the
        // whole list. A lost session is the next job's failure too.
        if (!local_.connected())
            throw;
    } catch (...) {
        local_.rollback();
        throw;
    }
}

} // namespace devices
