#include "grades/UltimaPublicacao.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <optional>
#include <utility>
#include <vector>

namespace grades {

using jobs::tabelaDaPublicacao;
using jobs::tabelaDosAlunosPublicados;

namespace {

// Students to a statement when the record is written.
constexpr std::size_t alunosPorComando = 500;

std::uint64_t numero(const db::ResultSet& resultado, std::size_t linha, std::size_t coluna)
{
    return resultado.value(linha, coluna).value_or(QByteArrayView()).toByteArray().toULongLong();
}

} // namespace

void Impressao::somar(const QStringList& valores)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& valor : valores) {
        const QByteArray bytes = valor.toUtf8();
        // Each value's length first, so that no two rows give the same bytes.
        const auto tamanho = qToLittleEndian(static_cast<quint32>(bytes.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&tamanho), sizeof tamanho));
        hash.addData(bytes);
    }
    const QByteArray resumo = hash.result();
    a += qFromLittleEndian<quint64>(resumo.constData());
    b += qFromLittleEndian<quint64>(resumo.constData() + 8);
    ++linhas;
}

QString Impressao::texto() const
{
    return QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
}

QString impressaoDaEscola(const QHash<QString, Publicada::Aluno>& alunos)
{
    QStringList impressoes;
    for (const Publicada::Aluno& aluno : alunos) {
        if (aluno.linhas > 0)
            impressoes << aluno.nuvem;
    }
    impressoes.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(impressoes.join(QString()).toLatin1(), QCryptographicHash::Md5).toHex());
}

namespace {

bool semNenhumaNuvem(const Publicada& publicada)
{
    for (const Publicada::Aluno& aluno : publicada.alunos) {
        if (aluno.linhas > 0 && !aluno.nuvem.isEmpty())
            return false;
    }
    return true;
}

} // namespace

bool consistente(const Publicada& publicada)
{
    std::uint64_t linhas = 0;
    bool semNuvem = false;
    for (const Publicada::Aluno& aluno : publicada.alunos) {
        linhas += aluno.linhas;
        semNuvem = semNuvem || (aluno.linhas > 0 && aluno.nuvem.isEmpty());
    }
    if (linhas != publicada.nuvem.linhas)
        return false;
    // Some students without the cloud's fingerprint and some with it is no
    // record any publication leaves.
    if (semNuvem)
        return semNenhumaNuvem(publicada);
    return impressaoDaEscola(publicada.alunos) == publicada.nuvem.impressao;
}

UltimaPublicacao::UltimaPublicacao(db::Connection& local, QString nuvem, QString cnpj)
    : local_(local)
    , nuvem_(std::move(nuvem))
    , cnpj_(std::move(cnpj))
{
}

void UltimaPublicacao::criar()
{
    // Made where they are missing, outside the numbered steps of the
    // program's tables: a school whose user may not create tables still
    // publishes, only without the shortcut.
    jobs::criarSeFaltarem(local_, {tabelaDaPublicacao, tabelaDosAlunosPublicados});
}

std::optional<Publicada> UltimaPublicacao::ler()
{
    if (!disponivel_)
        return std::nullopt;
    try {
        criar();
        // A check dated ahead of the clock (one that ran ahead, or has been
        // moved back since) is not today's.
        const db::ResultSet escola = local_.query(
            QStringLiteral("SELECT nuvem, cnpj, linhas, impressao, colunas,"
                           " verificada_em <= UTC_TIMESTAMP()"
                           " AND verificada_em > UTC_TIMESTAMP() - INTERVAL 1 DAY,"
                           " resumo FROM %1 WHERE id = 1")
                .arg(tabelaDaPublicacao));
        if (escola.rowCount() != 1 || escola.text(0, 0) != nuvem_ || escola.text(0, 1) != cnpj_)
            return std::nullopt;
        Publicada publicada;
        publicada.nuvem = {numero(escola, 0, 2), escola.text(0, 3), escola.text(0, 4), true, std::nullopt};
        publicada.verificadaHoje = numero(escola, 0, 5) == 1;
        if (escola.value(0, 6))
            publicada.nuvem.resumo = escola.text(0, 6);
        const db::ResultSet alunos = local_.query(
            QStringLiteral("SELECT codcli, linhas, impressao, nuvem FROM %1").arg(tabelaDosAlunosPublicados));
        for (std::size_t linha = 0; linha < alunos.rowCount(); ++linha) {
            Publicada::Aluno aluno{numero(alunos, linha, 1), std::nullopt, alunos.text(linha, 3)};
            if (alunos.value(linha, 2))
                aluno.impressao = alunos.text(linha, 2);
            publicada.alunos.insert(alunos.text(linha, 0), aluno);
        }
        if (!consistente(publicada))
            return std::nullopt;
        publicada.semNuvemDosAlunos = publicada.nuvem.linhas > 0 && semNenhumaNuvem(publicada);
        return publicada;
    } catch (const db::Error&) {
        disponivel_ = false;
        return std::nullopt;
    }
}

void UltimaPublicacao::executar(const QString& sql)
{
    if (!disponivel_)
        return;
    try {
        local_.execute(sql);
    } catch (const db::Error&) {
        disponivel_ = false;
    }
}

void UltimaPublicacao::esquecer()
{
    executar(QStringLiteral("DELETE FROM %1").arg(tabelaDaPublicacao));
}

void UltimaPublicacao::gravar(const ConferenciaDaNuvem& nuvem, const QHash<QString, Publicada::Aluno>& alunos,
                              bool todos)
{
    if (!disponivel_)
        return;
    // The school's line goes first and comes back last: a run that stops
    // in between leaves no record, and the next publication sends it all.
    QString verificadaEm = QStringLiteral("UTC_TIMESTAMP()");
    if (!todos) {
        try {
            const db::ResultSet anterior = local_.query(
                QStringLiteral("SELECT DATE_FORMAT(verificada_em, '%Y-%m-%d %H:%i:%s') FROM %1 WHERE id = 1")
                    .arg(tabelaDaPublicacao));
            if (anterior.rowCount() != 1)
                return;
            verificadaEm = local_.literal(anterior.text(0, 0));
        } catch (const db::Error&) {
            disponivel_ = false;
            return;
        }
    }
    esquecer();
    // Each student's part of the record: its key, for the delete of what
    // the record held of it, and its row, if it has one. A student with no
    // row in the cloud and nothing to compare is the same as one never
    // recorded; with the whole record deleted first, it has nothing to write.
    struct Parte {
        QString codcli;
        std::optional<QString> linha;
    };
    std::vector<Parte> partes;
    for (auto aluno = alunos.cbegin(); aluno != alunos.cend(); ++aluno) {
        Parte parte{local_.literal(aluno.key()), std::nullopt};
        if (aluno->linhas > 0 || aluno->impressao) {
            parte.linha = QStringLiteral("(%1, %2, %3, %4)")
                              .arg(parte.codcli)
                              .arg(aluno->linhas)
                              .arg(local_.literal(aluno->impressao), local_.literal(aluno->nuvem));
        }
        if (!todos || parte.linha)
            partes.push_back(std::move(parte));
    }
    if (todos)
        executar(QStringLiteral("DELETE FROM %1").arg(tabelaDosAlunosPublicados));
    if (!disponivel_)
        return;
    std::uint64_t bytes = 0;
    try {
        bytes = db::batchBytes(local_);
    } catch (const db::Error&) {
        disponivel_ = false;
        return;
    }
    const auto tamanho = [](const Parte& parte) {
        return static_cast<std::uint64_t>(parte.codcli.size() + (parte.linha ? parte.linha->size() : 0) + 2);
    };
    db::forEachBatch(std::move(partes), alunosPorComando, bytes, tamanho, [&](const std::vector<Parte>& lote) {
        QStringList apagar;
        QStringList inserir;
        for (const Parte& parte : lote) {
            if (!todos)
                apagar << parte.codcli;
            if (parte.linha)
                inserir << *parte.linha;
        }
        // The deletes of a batch go before its inserts.
        if (!apagar.isEmpty()) {
            executar(QStringLiteral("DELETE FROM %1 WHERE codcli IN (%2)")
                         .arg(tabelaDosAlunosPublicados, apagar.join(QLatin1Char(','))));
        }
        if (!inserir.isEmpty()) {
            executar(QStringLiteral("INSERT INTO %1 (codcli, linhas, impressao, nuvem) VALUES %2")
                         .arg(tabelaDosAlunosPublicados, inserir.join(QLatin1Char(','))));
        }
    });
    executar(QStringLiteral("INSERT INTO %1 (id, nuvem, cnpj, linhas, impressao, colunas, verificada_em, publicada_em,"
                            " resumo) VALUES (1, %2, %3, %4, %5, %6, %7, UTC_TIMESTAMP(), %8)")
                 .arg(tabelaDaPublicacao, local_.literal(nuvem_), local_.literal(cnpj_))
                 .arg(nuvem.linhas)
                 .arg(local_.literal(nuvem.impressao), local_.literal(nuvem.colunas), verificadaEm,
                      local_.literal(nuvem.resumo)));
}

void UltimaPublicacao::anotarResumo(const ConferenciaDaNuvem& nuvem)
{
    // Only over the line of the record it agrees with.
    executar(
        QStringLiteral("UPDATE %1 SET resumo = %2 WHERE id = 1 AND linhas = %3 AND impressao = %4 AND colunas = %5")
            .arg(tabelaDaPublicacao, local_.literal(nuvem.resumo))
            .arg(nuvem.linhas)
            .arg(local_.literal(nuvem.impressao), local_.literal(nuvem.colunas)));
}

} // namespace grades
