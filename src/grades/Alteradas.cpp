// What changed since the last publication: each student's rows as they
// would be sent now, against the record of what the cloud got last time and
// what it holds now (see UltimaPublicacao.h). The school's rows are found by
// text, through the index on cnpj, every hour; once a day every row goes, the
// school's rows found by number.

#include "grades/Publicacao.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Andamento.h"
#include "jobs/GatilhosDaNuvem.h"

#include <utility>

namespace grades {

namespace {

const QString tabela = QStringLiteral("notas");

// Enough for the fingerprints of every row of any school.
constexpr long long concatenacaoBastante = 1LL << 30;

// Students to a question about their rows.
constexpr std::size_t alunosPorPergunta = 900;

} // namespace

// The cloud already has every row: the gauge runs full, and the labels say so.
void Publicacao::jaAtualizadas()
{
    resultado_.atualizadas = true;
    const auto linhas = static_cast<int>(resultado_.extraidas);
    andamento_.inicio(linhas);
    andamento_.rotulos(
        {QStringLiteral("NOTAS DA NUVEM JÁ ATUALIZADAS"), QStringLiteral("NADA FOI ENVIADO"), QString()});
    andamento_.posicao(linhas);
    andamento_.eventos();
}

// What each student's rows are now, as they would be sent.
void Publicacao::calcularImpressoes()
{
    atuais_.clear();
    impressoesValidas_ = false;
    try {
        for (eu.first(); !eu.eof(); eu.next()) {
            const LinhaNota linha = linhaAtual();
            atuais_[linha.codcli].somar(valoresEnviados(linha));
        }
        impressoesValidas_ = true;
    } catch (const std::exception&) {
        atuais_.clear();
    }
}

// Compares the extraction and the cloud with the record of the last
// publication: one question, its answer a line. The school's rows are found
// by text, through the index on cnpj. A record that no longer agrees with the
// cloud (its rows, or its columns' definitions: a column mended since makes
// what it cut go whole), a cloud without the school's rows, or a last
// publication of every row a day ago or more sends every row, the school's
// rows found by number, which also finds any row of the school that another
// program wrote with its CNPJ in another form (leading zeros or blanks).
Publicacao::Modo Publicacao::decidir(const QString& cnpj)
{
    if (!impressoesValidas_ || !publicada_ || !publicada_->verificadaHoje)
        return Modo::Todos;

    QSet<QString> alterados;
    std::size_t aEnviar = 0;
    std::uint64_t linhasDosAlunos = 0;
    for (auto atual = atuais_.cbegin(); atual != atuais_.cend(); ++atual) {
        const auto antes = publicada_->alunos.constFind(atual.key());
        if (antes != publicada_->alunos.cend() && antes->impressao == atual->texto())
            continue;
        alterados.insert(atual.key());
        aEnviar += atual->linhas;
        if (antes != publicada_->alunos.cend())
            linhasDosAlunos += antes->linhas;
    }
    // Students no longer extracted: their rows go, and none come back.
    for (auto antes = publicada_->alunos.cbegin(); antes != publicada_->alunos.cend(); ++antes) {
        if (!atuais_.contains(antes.key())) {
            alterados.insert(antes.key());
            linhasDosAlunos += antes->linhas;
        }
    }
    // Some students' rows are replaced only in a transaction, which undoes
    // a failure, on a table whose rows one column tells apart; and only
    // while they are the lesser part.
    const bool alguns = !alterados.isEmpty() && transacional_ && !chaveDeUmaColuna().isEmpty()
                     && aEnviar * 2 <= resultado_.extraidas;
    // The record of a publication of every row lacks the cloud's
    // fingerprints of the students, which these need: they come with the
    // school's line, in the same round trip.
    const bool buscarAlunos = alguns && publicada_->semNuvemDosAlunos;

    // Where the cloud's summary says that nothing wrote in the school's rows
    // since the record was made, they are as the record says without being
    // read.
    const bool peloResumo = resumoConfere(cnpj);
    std::optional<DosAlunos> dosAlunos;
    ConferenciaDaNuvem agora;
    if (peloResumo) {
        agora = publicada_->nuvem;
    } else if (buscarAlunos) {
        auto [escola, daNuvem] = conferenciaEAlunos(cnpj, Busca::PorTexto);
        agora = std::move(escola);
        dosAlunos = std::move(daNuvem);
    } else {
        agora = conferencia(cnpj, Busca::PorTexto);
    }
    if (!agora.inteira || agora != publicada_->nuvem || agora.linhas == 0)
        return Modo::Todos;
    if (!peloResumo && agora.resumo)
        resumoAnotado_ = agora;
    if (alterados.isEmpty())
        return Modo::Nada;
    if (!alguns)
        return Modo::Todos;
    if (buscarAlunos) {
        if (!dosAlunos)
            dosAlunos = impressoesDosAlunos(cnpj);
        if (!completar(*dosAlunos))
            return Modo::Todos;
    }
    soAlunos_ = std::move(alterados);
    linhasDosAlunos_ = linhasDosAlunos;
    return Modo::Alguns;
}

// A session whose group_concat_max_len is too short for the school's
// fingerprints (MySQL's is 1024 bytes) gets one long enough, once.
void Publicacao::ampliarConcatenacao()
{
    nuvem_.execute(QStringLiteral("set session group_concat_max_len = %1").arg(concatenacaoBastante));
    concatenacaoAmpliada_ = true;
}

// Whether the summary's two tables are there, and whether this user may read
// the script's view of its triggers (the server lists the tables one may
// read): one round trip.
bool Publicacao::tabelasDoResumo()
{
    const db::ResultSet tabelas = nuvem_.query(
        QStringLiteral("select count(*), coalesce(sum(table_name = %3), 0)"
                       " from information_schema.tables"
                       " where table_schema = database() and table_name in (%1, %2, %3)")
            .arg(db::literalAsIs(tabelaDoResumo), db::literalAsIs(tabelaDasFalhasDoResumo),
                 db::literalAsIs(jobs::viewDosGatilhos)));
    pelaView_ = tabelas.text(0, 1) == QLatin1String("1");
    return tabelas.text(0, 0).toInt() - (pelaView_ ? 1 : 0) == 2;
}

// Whether the cloud keeps the index script's summary, which the school's
// rows can be told by: with the script's column, on a table with
// transactions (where the summary read before the commit is the one the
// commit leaves).
bool Publicacao::temResumo()
{
    if (!resumo_) {
        const QString& banco = nuvem_.settings().database;
        try {
            resumo_ =
                nuvem_.schema().tableKeys(banco, tabela).comparable.contains(colunaDoNumeroDoCnpj, Qt::CaseInsensitive)
                && nuvem_.schema().transactional(banco, tabela) && tabelasDoResumo();
        } catch (const db::Error&) {
            // Without the summary the school's rows are read, as always.
            if (!nuvem_.connected())
                throw;
            resumo_ = false;
        }
    }
    return *resumo_;
}

// The hourly question by the summary, one line of a few bytes: whether the
// school's rows are, without reading them, those the record has.
bool Publicacao::resumoConfere(const QString& cnpj)
{
    if (!publicada_ || !publicada_->nuvem.resumo || !transacional_ || !temResumo())
        return false;
    try {
        const db::ResultSet naNuvem = nuvem_.query(sqlResumo(cnpj, pelaView_));
        const ConferenciaDaNuvem& antes = publicada_->nuvem;
        return naNuvem.value(0, 2) && naNuvem.text(0, 2) == *antes.resumo
            && naNuvem.value(0, 0).value_or(QByteArrayView()).toByteArray().toULongLong() == antes.linhas
            && naNuvem.text(0, 1) == antes.colunas;
    } catch (const db::Error&) {
        // The summary's table gone meanwhile: the school's rows are read.
        if (!nuvem_.connected() || (nuvem_.inTransaction() && !nuvem_.transactionStands()))
            throw;
        resumo_ = false;
        return false;
    }
}

// The school's line of sqlConferencia() (or sqlConferenciaComResumo()).
ConferenciaDaNuvem Publicacao::lerConferencia(const db::ResultSet& naNuvem, bool comResumo)
{
    ConferenciaDaNuvem conferencia{naNuvem.value(0, 0).value_or(QByteArrayView()).toByteArray().toULongLong(),
                                   naNuvem.text(0, 1), naNuvem.text(0, 2),
                                   naNuvem.value(0, 3).value_or(QByteArrayView()).toByteArray() == "1", std::nullopt};
    if (comResumo && naNuvem.value(0, 4))
        conferencia.resumo = naNuvem.text(0, 4);
    return conferencia;
}

// The school's line, with the summary's fingerprint where the cloud keeps it.
QString Publicacao::sqlDaConferencia(const QString& cnpj, Busca busca, bool& comResumo)
{
    comResumo = transacional_ && temResumo();
    return comResumo ? sqlConferenciaComResumo(cnpj, busca, pelaView_) : sqlConferencia(cnpj, busca);
}

ConferenciaDaNuvem Publicacao::conferencia(const QString& cnpj, Busca busca)
{
    for (;;) {
        bool comResumo = false;
        const QString sql = sqlDaConferencia(cnpj, busca, comResumo);
        const ConferenciaDaNuvem conferencia = lerConferencia(nuvem_.query(sql), comResumo);
        if (conferencia.inteira || concatenacaoAmpliada_)
            return conferencia;
        ampliarConcatenacao();
    }
}

// The school's line and every student's, asked at once: one round trip.
std::pair<ConferenciaDaNuvem, Publicacao::DosAlunos> Publicacao::conferenciaEAlunos(const QString& cnpj, Busca busca)
{
    bool comResumo = false;
    nuvem_.send(sqlDaConferencia(cnpj, busca, comResumo));
    nuvem_.send(sqlImpressoesDosAlunos(cnpj));
    std::optional<db::ResultSet> escola;
    try {
        escola = nuvem_.receive();
    } catch (const db::Error&) {
        // The students' answer is read all the same, so that the session
        // has nothing left on the line.
        try {
            nuvem_.receive();
        } catch (const db::Error&) {
        }
        throw;
    }
    const db::ResultSet alunos = nuvem_.receive();
    const ConferenciaDaNuvem naNuvem = lerConferencia(*escola, comResumo);
    DosAlunos dosAlunos;
    lerAlunos(alunos, dosAlunos);
    if ((!naNuvem.inteira || dosAlunos.cortadas) && !concatenacaoAmpliada_) {
        ampliarConcatenacao();
        return {conferencia(cnpj, busca), impressoesDosAlunos(cnpj)};
    }
    return {naNuvem, dosAlunos};
}

void Publicacao::lerAlunos(const db::ResultSet& naNuvem, DosAlunos& resposta)
{
    for (std::size_t linha = 0; linha < naNuvem.rowCount(); ++linha) {
        if (!naNuvem.value(linha, 0)) {
            resposta.semAluno = true;
            continue;
        }
        if (naNuvem.value(linha, 3).value_or(QByteArrayView()).toByteArray() != "1")
            resposta.cortadas = true;
        Publicada::Aluno aluno;
        aluno.linhas = naNuvem.value(linha, 1).value_or(QByteArrayView()).toByteArray().toULongLong();
        aluno.nuvem = naNuvem.text(linha, 2);
        resposta.alunos.insert(naNuvem.text(linha, 0), aluno);
    }
}

// Each sent student's rows in the cloud, as the cloud fingerprints them.
Publicacao::DosAlunos Publicacao::impressoesDosAlunos(const QString& cnpj)
{
    QStringList alunos;
    if (modo_ == Modo::Alguns) {
        const db::Escape escape = nuvem_.escaper();
        for (const QString& aluno : std::as_const(soAlunos_))
            alunos << db::literal(aluno, escape);
    }
    DosAlunos resposta;
    const auto perguntar = [&](const QStringList& codclis) {
        lerAlunos(nuvem_.query(sqlImpressoesDosAlunos(cnpj, codclis)), resposta);
    };
    if (modo_ == Modo::Alguns)
        db::forEachBatch(nuvem_, alunos, alunosPorPergunta, perguntar);
    else
        perguntar({});
    if (resposta.cortadas && !concatenacaoAmpliada_) {
        ampliarConcatenacao();
        return impressoesDosAlunos(cnpj);
    }
    return resposta;
}

// After the cloud took the publication: what it now holds, for the next one.
void Publicacao::gravarUltimaPublicacao()
{
    if (!ultimaPublicacao_)
        return;
    if (modo_ == Modo::Nada) {
        if (resumoAnotado_)
            ultimaPublicacao_->anotarResumo(*resumoAnotado_);
        return;
    }
    if (!conferida_ || !impressoesValidas_) {
        ultimaPublicacao_->esquecer();
        return;
    }
    QHash<QString, Publicada::Aluno> alunos;
    const auto registrar = [&](const QString& codcli) {
        Publicada::Aluno aluno = nuvemDosAlunos_.value(codcli);
        if (const auto atual = atuais_.constFind(codcli); atual != atuais_.cend()) {
            if (recusadasPorAluno_.value(codcli) == 0)
                aluno.impressao = atual->texto();
        }
        alunos.insert(codcli, aluno);
    };
    if (modo_ == Modo::Todos) {
        for (auto atual = atuais_.cbegin(); atual != atuais_.cend(); ++atual)
            registrar(atual.key());
    } else {
        for (const QString& aluno : std::as_const(soAlunos_))
            registrar(aluno);
        // The other students' fingerprints this publication fetched.
        if (completada_) {
            for (auto antes = publicada_->alunos.cbegin(); antes != publicada_->alunos.cend(); ++antes) {
                if (!soAlunos_.contains(antes.key()))
                    alunos.insert(antes.key(), *antes);
            }
        }
    }
    // A student of the cloud's answer that the extraction does not know of
    // (its codcli written another way) is recorded too, so that the record
    // adds up.
    for (auto naNuvem = nuvemDosAlunos_.cbegin(); naNuvem != nuvemDosAlunos_.cend(); ++naNuvem) {
        if (!alunos.contains(naNuvem.key()))
            alunos.insert(naNuvem.key(), *naNuvem);
    }
    ultimaPublicacao_->gravar(*conferida_, alunos, modo_ == Modo::Todos);
}

} // namespace grades
