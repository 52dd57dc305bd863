// On a cloud table with transactions the replacement is one transaction,
// committed at the end: the guardians' app sees the previous grades until
// every new one is in, and a publication that fails leaves them as they
// were. The table is shared by every school: the transaction runs at READ
// COMMITTED and deletes the school's rows by their keys, so that it locks
// those rows only, and other schools publishing meanwhile, and every reader,
// go on without waiting for it.
//
// A cloud whose binary log records statements (binlog_format=STATEMENT)
// refuses every write at READ COMMITTED; there the transaction runs at
// REPEATABLE READ (see Exclusao.cpp for how the deletes keep to the school's
// rows at that level too).
//
// Before it commits, the transaction checks that the school's rows are
// exactly those it wrote and those the record says it kept: another session
// may have written rows of the school meanwhile (at READ COMMITTED it sees
// them once committed), and a server that gave up on the transaction
// half-way leaves statements after that point in a transaction of their own.
// Either way committing would leave a set of grades that is neither the
// previous one nor the new one. The cloud fingerprints the rows from the
// values it stored, so that its own conversions (a grade into a decimal, a
// CHAR without its trailing blanks) agree with themselves, and what it
// answers there, in the transaction, is what the next publication compares
// with.

#include "grades/Publicacao.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Andamento.h"
#include "jobs/Falhas.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <algorithm>
#include <utility>

namespace grades {

namespace {

const QString nadaAlterado = QStringLiteral("Nenhuma nota foi alterada na nuvem.");
const QString confirmacaoPerdida = QStringLiteral(
    "A conexão caiu ao confirmar a publicação: a nuvem tem as notas anteriores ou as novas, completas.");
const QString tabela = QStringLiteral("notas");

// Rows many to a statement, each statement well under what the server takes.
constexpr std::size_t maximoDeLinhas = 1000;
// Statements on the line at once: with two, a distant server sat idle for a
// round trip after each one; with four it always has the next one waiting,
// and more gain nothing.
constexpr std::size_t emVooNoMaximo = 4;
// Attempts of a publication that the cloud's cluster gave up on.
constexpr int tentativasNoConflito = 3;

} // namespace

Publicacao::Publicacao(db::Connection& local, db::Connection& nuvem, jobs::Andamento& andamento, jobs::Vez& vez)
    : local_(local)
    , nuvem_(nuvem)
    , andamento_(andamento)
    , vez_(vez)
{
}

void Publicacao::executar(const QString& ano)
{
    resultado_ = {};
    extrair(ano);
    resultado_.extraidas = eu.recordCount();
    // Nothing extracted: the school's rows stay as they are. A delete keyed
    // on zeros would hit rows of other schools instead.
    if (eu.recordCount() == 0)
        return;

    const QString cnpj = text::SoNumeros(eu.fieldByName(QStringLiteral("cnpj")).asString());
    if (cnpj.count(QLatin1Char('0')) == cnpj.size()) {
        throw OperatorWarning(QStringLiteral(
            "O CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros: as notas não foram enviadas."));
    }

    // The cloud as its server names itself (host name, port, server id),
    // which a relay or another address for the same server does not change.
    QString nuvem;
    try {
        nuvem = nuvem_.schema().session().server + QLatin1Char('/') + nuvem_.settings().database;
    } catch (const db::Error&) {
        // Told where the publication first needs the cloud.
    }
    ultimaPublicacao_.reset();
    publicada_.reset();
    completada_ = false;
    if (!nuvem.isEmpty()) {
        ultimaPublicacao_.emplace(local_, nuvem, cnpj);
        publicada_ = ultimaPublicacao_->ler();
    }

    // On a cluster of several primaries (Galera) the transaction can meet a
    // change another node committed first to the same rows: the cluster
    // gives up on it, at any statement or at COMMIT, and rolls it all back
    // (a deadlock, by its number). The extracted rows are all still here:
    // the publication goes again, a few times at most.
    for (int tentativa = 1;; ++tentativa) {
        try {
            substituirNaNuvem(cnpj);
            gravarUltimaPublicacao();
            return;
        } catch (const db::Error& erro) {
            constexpr unsigned desistiuDaTransacao = 1213;
            if (erro.code() != desistiuDaTransacao || semTransacao_ || !nuvem_.connected()
                || tentativa == tentativasNoConflito)
                throw;
        }
    }
}

// Until the school's rows are replaced, a failure leaves the cloud as it
// was: in a transaction, whatever was sent is undone.
void Publicacao::substituirNaNuvem(const QString& cnpj)
{
    semTransacao_ = false;
    resultado_.recusadas.clear();
    resultado_.motivos.clear();
    resultado_.enviadas = 0;
    resultado_.alunos = 0;
    resultado_.atualizadas = false;
    modo_ = Modo::Todos;
    soAlunos_.clear();
    linhasDosAlunos_ = 0;
    recusadasPorAluno_.clear();
    conferida_.reset();
    nuvemDosAlunos_.clear();
    resumoAnotado_.reset();
    exclusaoAdiantada_ = false;
    esperadas_.clear();
    try {
        if (descricaoDaNuvem_)
            std::rethrow_exception(descricaoDaNuvem_);
        // Rows go many to a statement only where the table keeps nothing of
        // a statement it refuses: on one without transactions a refusal
        // half-way leaves the rows before it, and a value too long for its
        // column in a later row is stored cut down with only a warning. There
        // every row goes on its own, as it always did, and there is no
        // transaction either.
        transacional_ = nuvem_.schema().transactional(nuvem_.settings().database, tabela);
        porNumero_ = nuvem_.schema()
                             .tableKeys(nuvem_.settings().database, tabela)
                             .comparable.contains(colunaDoNumeroDoCnpj, Qt::CaseInsensitive)
                       ? Busca::PelaColuna
                       : Busca::PorNumero;
        vez_.confirmar();
        substituir(cnpj);
        // Another run of the school may have taken over meanwhile.
        if (!semTransacao_)
            vez_.confirmar();
    } catch (...) {
        if (semTransacao_)
            throw;
        // The window closing, a lost line, a timeout: the server undoes it
        // all, here or when the session ends.
        nuvem_.rollback();
        jobs::raiseWithNote(std::current_exception(), nadaAlterado);
    }
    if (semTransacao_)
        return;
    try {
        nuvem_.commit();
    } catch (...) {
        // A commit that got no answer may have been carried out.
        const bool semResposta = !nuvem_.connected();
        nuvem_.rollback();
        jobs::raiseWithNote(std::current_exception(), semResposta ? confirmacaoPerdida : nadaAlterado);
    }
}

void Publicacao::extrair(const QString& ano)
{
    eu.close();
    eu.setSql(sqlExtracao(ano));
    // While the school's server runs the extraction, the cloud is asked what
    // the publication needs to know of its table: reads only, each a round
    // trip that a distant cloud makes long. What fails there is told where
    // the publication first needs it, after the extraction, so that every
    // failure comes in the same order as if nothing had gone ahead.
    const QString& nuvem = nuvem_.settings().database;
    descricaoDaNuvem_ = nullptr;
    resumo_.reset();
    if (!(nuvem_.connected() && nuvem_.unanswered() == 0 && local_.unanswered() == 0)) {
        eu.open();
        return;
    }
    local_.send(eu.statement());
    try {
        nuvem_.schema().tableKeys(nuvem, tabela);
        nuvem_.schema().transactional(nuvem, tabela);
        nuvem_.schema().maxAllowedPacket();
        temResumo();
    } catch (...) {
        descricaoDaNuvem_ = std::current_exception();
    }
    // An extraction that cannot be read stops here with its own error,
    // before anything in the cloud is changed.
    try {
        eu.open(local_.receive());
    } catch (const db::Error&) {
        // The school's server gives up on an answer nobody reads for a
        // while (its net_write_timeout), as a slow cloud can make happen
        // here. With the session gone, the extraction runs again.
        if (local_.connected())
            throw;
        eu.open();
    }
}

void Publicacao::substituir(const QString& cnpj)
{
    // The extraction's columns, found once by name.
    campos_.clear();
    for (const ColunaExtraida& coluna : colunasExtraidas())
        campos_.push_back(eu.fieldByName(QLatin1String(coluna.nome)));
    lote_.emplace(maximoDeLinhas, db::batchBytes(nuvem_));
    emVoo_.emplace(nuvem_, emVooNoMaximo, [this](const std::vector<Linha>& linhas) { umPorUm(linhas); });

    // Every row is read once before anything in the cloud changes, for what
    // each student's rows are now: a value that cannot be read fails there,
    // with the school's grades as they were. Where one cannot be read, every
    // row goes as it always did, and the first one is read here.
    // Every row goes where no record of the last publication is trusted
    // today: in a transaction, the school's rows leave meanwhile.
    const bool todasDeSaida = transacional_ && !(publicada_ && publicada_->verificadaHoje);
    if (todasDeSaida) {
        comecarTransacao();
        adiantarExclusao(cnpj);
    }
    calcularImpressoes();
    eu.first();
    if (!impressoesValidas_)
        ler();
    if (!transacional_) {
        modo_ = decidir(cnpj);
        // From here on what was sent stays sent.
        semTransacao_ = true;
        if (modo_ == Modo::Nada) {
            jaAtualizadas();
            return;
        }
        if (ultimaPublicacao_)
            ultimaPublicacao_->esquecer();
        publicar(cnpj);
        resultado_.alunos = static_cast<std::size_t>(atuais_.size());
        // What the cloud now holds, for the next publication to compare:
        // kept only when it is exactly what was sent. Without a transaction
        // another session may write between the last row and this question;
        // the daily publication of every row bounds what that would hide.
        try {
            const ConferenciaDaNuvem agora = conferencia(cnpj, Busca::PorTexto);
            aceitar(agora, impressoesDosAlunos(cnpj));
        } catch (const db::Error&) {
            // The next publication sends every row.
        }
        return;
    }
    if (!todasDeSaida)
        comecarTransacao();
    modo_ = decidir(cnpj);
    if (modo_ == Modo::Nada) {
        jaAtualizadas();
        return;
    }
    publicar(cnpj);
    conferir(cnpj);
    if (modo_ == Modo::Todos) {
        resultado_.alunos = static_cast<std::size_t>(atuais_.size());
    } else {
        for (const QString& aluno : std::as_const(soAlunos_))
            resultado_.alunos += atuais_.contains(aluno) ? 1 : 0;
    }
}

// Where the binary log records statements, InnoDB takes no write at READ
// COMMITTED (error 1665): the transaction runs at REPEATABLE READ there. The
// server was asked along with its other answers, before the extraction's rows
// came.
void Publicacao::comecarTransacao()
{
    repetivel_ = nuvem_.schema().statementBinlog();
    nuvem_.begin(repetivel_ ? db::Connection::Isolation::RepeatableRead : db::Connection::Isolation::ReadCommitted);
}

void Publicacao::publicar(const QString& cnpj)
{
    if (exclusaoAdiantada_)
        terminarExclusao();
    else
        apagarDaEscola(cnpj);

    andamento_.inicio(static_cast<int>(eu.recordCount()));
    andamento_.eventos();
    while (lerProxima()) {
        if (lote_->full())
            enviar();
    }
    enviar();
    emVoo_->finish();
}

// The current row as the publication sends it.
LinhaNota Publicacao::linhaAtual() const
{
    QStringList valores;
    for (std::size_t i = 0; i < campos_.size(); ++i) {
        const db::Field& campo = campos_[i];
        valores << (colunasExtraidas()[i].data ? dataNumerica(campo.asDateTime().date()) : campo.asString());
    }
    return linhaDe(valores);
}

// The current row into the batch, unless its student's grades are as the
// cloud has them; and on to the next.
void Publicacao::ler()
{
    const LinhaNota linha = linhaAtual();
    if (modo_ == Modo::Alguns && !soAlunos_.contains(linha.codcli)) {
        eu.next();
        return;
    }
    ultima_ = {QStringLiteral("ALUNO.....: ") + linha.cliente, QStringLiteral("DISCIPLINA: ") + linha.disciplina,
               QStringLiteral("TURMA.....: ") + linha.turma};
    QString tupla = tuplaInsert(linha, nuvem_.escaper());
    const auto tamanho = static_cast<std::uint64_t>(tupla.size()) * 2;
    lote_->add({linha, std::move(tupla)}, tamanho);
    ++resultado_.enviadas;
    eu.next();
}

// The next row into the batch; false at the end. A row that cannot be read
// ends the run; without a transaction, not before the rows read ahead of it
// are in the cloud.
bool Publicacao::lerProxima()
{
    try {
        if (eu.eof())
            return false;
        ler();
        return true;
    } catch (...) {
        if (transacional_)
            throw;
        const std::exception_ptr falha = std::current_exception();
        try {
            enviar();
        } catch (const SilentAbort&) {
            throw; // the window closed meanwhile
        } catch (...) {
            // The first failure is the one the operator is told about.
        }
        std::rethrow_exception(falha);
    }
}

// The batch read so far: one statement in a transaction, where a refused one
// goes again row by row; a row to a statement elsewhere.
void Publicacao::enviar()
{
    if (lote_->empty())
        return;
    std::vector<Linha> linhas = lote_->take();
    if (transacional_) {
        QStringList tuplas;
        for (const Linha& linha : linhas)
            tuplas << linha.tupla;
        emVoo_->send(sqlInsertLote(tuplas), std::move(linhas));
    } else {
        umPorUm(linhas);
    }
    andamento_.rotulos(ultima_);
    andamento_.posicao(static_cast<int>(eu.recNo()));
    andamento_.eventos();
}

// Each row in its own INSERT, so that exactly the refused rows are listed.
void Publicacao::umPorUm(const std::vector<Linha>& linhas)
{
    for (const Linha& linha : linhas) {
        qryNotas.close();
        qryNotas.setSql(sqlInsert(linha.valores, nuvem_.escaper()));
        try {
            qryNotas.execSql();
        } catch (const db::Error& error) {
            // A row lost with the connection was not refused by the cloud,
            // nor one whose error ended the transaction, whatever its
            // number: the run stops with that error.
            if (!db::refused(nuvem_, error) || (nuvem_.inTransaction() && !nuvem_.transactionStands()))
                throw;
            resultado_.recusadas.push_back(qryNotas.sql());
            resultado_.motivos.push_back({linha.valores.cliente, linha.valores.disciplina, error.message()});
            ++recusadasPorAluno_[linha.valores.codcli];
            andamento_.recusada(qryNotas.sql());
        }
        andamento_.eventos();
    }
}

} // namespace grades
