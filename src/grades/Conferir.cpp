// The checks before the commit: whether the school's rows in the cloud are,
// in the transaction, those the publication wrote and those the record says
// the cloud kept.
//
// After a publication of every row the answer is one line of a few bytes:
// the school's count and fingerprint, and a fingerprint of each student's
// count of rows that the program computes from what it sent. The students'
// own fingerprints stay in the cloud until a publication needs them, which is
// the first one that sends only some students; where the line does not agree
// with what was sent, the students' lines come as they always did, and tell
// what is wrong.

#include "grades/Publicacao.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <utility>

namespace grades {

namespace {

const QString naoConferem = QStringLiteral(
    "As notas da escola na nuvem não conferem com as enviadas (outra gravação na "
    "tabela ao mesmo tempo?): a nuvem tem %1 notas da escola, ");

} // namespace

// Before the commit: the school's rows in the cloud, counted and
// fingerprinted by the cloud, against the rows sent less those it refused,
// and the rows of the other students as the last publication left them.
void Publicacao::conferir(const QString& cnpj)
{
    bool porContagens = false;
    const ConferenciaDaNuvem naNuvem = modo_ == Modo::Todos ? conferenciaDoEnvio(cnpj, porContagens)
                                                            : conferencia(cnpj, Busca::PorTexto);
    const std::uint64_t esperadas = resultado_.extraidas - resultado_.recusadas.size();
    if (naNuvem.linhas != esperadas) {
        throw db::Error(
            QString(naoConferem + QStringLiteral("a publicação deixaria %2")).arg(naNuvem.linhas).arg(esperadas));
    }
    if (porContagens) {
        conferida_ = naNuvem;
        nuvemDosAlunos_.clear();
        const QHash<QString, std::uint64_t> enviadas = enviadasPorAluno();
        for (auto aluno = enviadas.cbegin(); aluno != enviadas.cend(); ++aluno)
            nuvemDosAlunos_.insert(aluno.key(), Publicada::Aluno{aluno.value(), std::nullopt, QString()});
        return;
    }
    if (aceitar(naNuvem, impressoesDosAlunos(cnpj)) == Conferencia::NaoConfere)
        throw db::Error(QString(naoConferem + QStringLiteral("mas não as enviadas")).arg(naNuvem.linhas));
}

// The rows each student has in the cloud if it kept what was sent, less what
// it refused: the students with none are not there.
QHash<QString, std::uint64_t> Publicacao::enviadasPorAluno() const
{
    QHash<QString, std::uint64_t> enviadas;
    for (auto atual = atuais_.cbegin(); atual != atuais_.cend(); ++atual) {
        const std::uint64_t linhas = atual->linhas - recusadasPorAluno_.value(atual.key());
        if (linhas > 0)
            enviadas.insert(atual.key(), linhas);
    }
    return enviadas;
}

// The school's line of a publication of every row, one round trip; with
// `porContagens` where it says that each student has exactly the rows sent
// (no row without codcli, none that only the search by number finds, every
// fingerprint whole), so that the students' lines need not come.
ConferenciaDaNuvem Publicacao::conferenciaDoEnvio(const QString& cnpj, bool& porContagens)
{
    for (;;) {
        const bool comResumo = transacional_ && temResumo();
        const db::ResultSet naNuvem = nuvem_.query(sqlConferenciaDoEnvio(cnpj, porNumero_, comResumo, pelaView_));
        const ConferenciaDaNuvem escola = lerConferencia(naNuvem, comResumo);
        if (!escola.inteira && !concatenacaoAmpliada_) {
            ampliarConcatenacao();
            continue;
        }
        const std::size_t s = comResumo ? 5 : 4;
        const auto numero = [&](std::size_t coluna) {
            return naNuvem.value(0, coluna).value_or(QByteArrayView()).toByteArray();
        };
        porContagens = impressoesValidas_ && escola.inteira && numero(s) == "0" && numero(s + 1) == "0"
                    && numero(s + 2) == QByteArray::number(impressaoDasContagens(enviadasPorAluno()));
        return escola;
    }
}

// Whether each sent student has in the cloud the rows sent less those the
// cloud refused, and the students' rows, those sent this time as the cloud
// answered for them and the others as the record has them, add up to what
// the cloud counted and fingerprinted of the school; if so, that is what the
// record takes. A student the extraction does not know of (its codcli
// stored in another form) leaves nothing a record can keep.
Publicacao::Conferencia Publicacao::aceitar(const ConferenciaDaNuvem& naNuvem, DosAlunos dosAlunos)
{
    if (dosAlunos.semAluno)
        return Conferencia::NaoConfere;
    const auto enviadas = [this](const QString& codcli) -> std::uint64_t {
        const auto atual = atuais_.constFind(codcli);
        return atual == atuais_.cend() ? 0 : atual->linhas - recusadasPorAluno_.value(codcli);
    };
    bool desconhecidos = false;
    for (auto aluno = dosAlunos.alunos.cbegin(); aluno != dosAlunos.alunos.cend(); ++aluno) {
        if (!atuais_.contains(aluno.key()))
            desconhecidos = true;
        else if (aluno->linhas != enviadas(aluno.key()))
            return Conferencia::NaoConfere;
    }
    const auto faltam = [&](const QString& codcli) {
        return enviadas(codcli) > 0 && !dosAlunos.alunos.contains(codcli);
    };
    for (auto atual = atuais_.cbegin(); atual != atuais_.cend(); ++atual) {
        if ((modo_ == Modo::Todos || soAlunos_.contains(atual.key())) && faltam(atual.key()) && !desconhecidos)
            return Conferencia::NaoConfere;
    }
    QHash<QString, Publicada::Aluno> todos = dosAlunos.alunos;
    if (modo_ == Modo::Alguns) {
        for (auto antes = publicada_->alunos.cbegin(); antes != publicada_->alunos.cend(); ++antes) {
            if (!soAlunos_.contains(antes.key()))
                todos.insert(antes.key(), *antes);
        }
    }
    std::uint64_t linhas = 0;
    for (const Publicada::Aluno& aluno : std::as_const(todos))
        linhas += aluno.linhas;
    if (!dosAlunos.cortadas && naNuvem.inteira
        && (linhas != naNuvem.linhas || impressaoDaEscola(todos) != naNuvem.impressao))
        return Conferencia::NaoConfere;
    if (desconhecidos || dosAlunos.cortadas || !naNuvem.inteira)
        return Conferencia::SemImpressao;
    conferida_ = naNuvem;
    nuvemDosAlunos_ = std::move(dosAlunos.alunos);
    return Conferencia::Confere;
}

// The cloud's fingerprints of the students that a publication of every row
// left unasked, as the cloud has them now: kept in the record where they add
// up to what it says of the school, and each student has the rows it says.
bool Publicacao::completar(const DosAlunos& dosAlunos)
{
    if (dosAlunos.semAluno || dosAlunos.cortadas)
        return false;
    std::uint64_t linhas = 0;
    for (auto aluno = dosAlunos.alunos.cbegin(); aluno != dosAlunos.alunos.cend(); ++aluno) {
        const auto antes = publicada_->alunos.constFind(aluno.key());
        if (antes == publicada_->alunos.cend() || antes->linhas != aluno->linhas)
            return false;
        linhas += aluno->linhas;
    }
    if (linhas != publicada_->nuvem.linhas || impressaoDaEscola(dosAlunos.alunos) != publicada_->nuvem.impressao)
        return false;
    for (auto aluno = dosAlunos.alunos.cbegin(); aluno != dosAlunos.alunos.cend(); ++aluno)
        publicada_->alunos[aluno.key()].nuvem = aluno->nuvem;
    publicada_->semNuvemDosAlunos = false;
    completada_ = true;
    return true;
}

} // namespace grades
