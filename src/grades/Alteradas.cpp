// What changed since the last publication: each student's rows as they
// would be sent now, against the record of what the cloud got last time and
// what it holds now (see UltimaPublicacao.h). The school's rows are found by text,
// through the index on cnpj, every hour, and by number once a day.

#include "grades/Publicacao.h"

#include "db/Connection.h"
#include "jobs/Andamento.h"

#include <utility>

namespace grades {

namespace {

const QString tabela = QStringLiteral("notas");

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
// publication. The school's rows are found by text, through the index on
// cnpj, and once a day by number, which also finds any row of the school that
// another program wrote with its CNPJ in another form (leading zeros or
// blanks): a record that no longer agrees with the cloud, or a cloud without
// the school's rows, sends every row, the school's rows found by number.
Publicacao::Modo Publicacao::decidir(const QString& cnpj)
{
    const db::TableKeys& descricao = nuvem_.schema().tableKeys(nuvem_.settings().database, tabela);
    // On a numeric column text and number find the same rows, by the index.
    const bool numerica = descricao.numeric.contains(QStringLiteral("cnpj"), Qt::CaseInsensitive);
    if (!impressoesValidas_ || !publicada_)
        return Modo::Todos;
    const bool porNumero = !numerica && !publicada_->verificadaHoje;
    const ConferenciaDaNuvem agora = conferencia(cnpj, porNumero ? Busca::PorNumero : Busca::PorTexto);
    if (agora != publicada_->nuvem || agora.linhas == 0)
        return Modo::Todos;
    verificadaAgora_ = porNumero;

    std::size_t aEnviar = 0;
    for (auto atual = atuais_.cbegin(); atual != atuais_.cend(); ++atual) {
        const auto antes = publicada_->alunos.constFind(atual.key());
        if (antes != publicada_->alunos.cend() && antes->impressao == atual->texto())
            continue;
        soAlunos_.insert(atual.key());
        aEnviar += atual->linhas;
        if (antes != publicada_->alunos.cend())
            linhasDosAlunos_ += antes->linhas;
    }
    // Students no longer extracted: their rows go, and none come back.
    for (auto antes = publicada_->alunos.cbegin(); antes != publicada_->alunos.cend(); ++antes) {
        if (!atuais_.contains(antes.key())) {
            soAlunos_.insert(antes.key());
            linhasDosAlunos_ += antes->linhas;
        }
    }
    if (soAlunos_.isEmpty())
        return Modo::Nada;
    // Some students' rows are replaced only in a transaction, which undoes
    // a failure, on a table whose rows one column tells apart; and only
    // while they are the lesser part.
    if (!transacional_ || chaveDeUmaColuna().isEmpty() || aEnviar * 2 > resultado_.extraidas) {
        soAlunos_.clear();
        linhasDosAlunos_ = 0;
        return Modo::Todos;
    }
    return Modo::Alguns;
}

ConferenciaDaNuvem Publicacao::conferencia(const QString& cnpj, Busca busca)
{
    const db::ResultSet naNuvem = nuvem_.query(sqlConferencia(cnpj, busca));
    const auto numero = [&naNuvem](std::size_t coluna) {
        return naNuvem.value(0, coluna).value_or(QByteArrayView()).toByteArray().toULongLong();
    };
    return {numero(0), numero(1)};
}

// After the cloud took the publication: what it now holds, for the next one.
void Publicacao::gravarUltimaPublicacao()
{
    if (!ultimaPublicacao_)
        return;
    if (modo_ == Modo::Nada) {
        if (verificadaAgora_)
            ultimaPublicacao_->verificada();
        return;
    }
    if (!conferida_ || !impressoesValidas_) {
        ultimaPublicacao_->esquecer();
        return;
    }
    QHash<QString, Publicada::Aluno> alunos;
    const auto registrar = [&](const QString& codcli) {
        Publicada::Aluno aluno;
        if (const auto atual = atuais_.constFind(codcli); atual != atuais_.cend()) {
            const std::uint64_t recusadas = recusadasPorAluno_.value(codcli);
            aluno.linhas = atual->linhas - recusadas;
            if (recusadas == 0)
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
    }
    ultimaPublicacao_->gravar(*conferida_, modo_ == Modo::Todos || verificadaAgora_, alunos, modo_ == Modo::Todos);
}

} // namespace grades
