#include "announcements/Leituras.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/ResultSet.h"
#include "db/Schema.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace announcements {

namespace {

// The text's MD5 over its characters in one character set, whichever the
// column has on either side.
const QString md5DoTexto = QStringLiteral("MD5(CONVERT(`Comunicado` USING utf8mb4))");

// Identities per statement on the school's side, and read rows written
// before the answers are awaited.
constexpr std::size_t datasPorComando = 500;
constexpr std::size_t escritasNaLinha = 200;

QString semZerosDaFracao(QString hora)
{
    // Matches only a point followed by nothing but zeros up to the end: "08:15:00.000" becomes
    // "08:15:00", while "08:15:00.500" keeps its fraction.
    static const QRegularExpression fracaoZerada(QStringLiteral("\\.0*$"));
    return hora.remove(fracaoZerada);
}

bool nulo(const db::ResultSet& resultado, std::size_t linha, std::size_t coluna)
{
    return !resultado.value(linha, coluna).has_value();
}

struct Lidas {
    std::vector<Leitura> leituras;
    QSet<QString> datasDeEnvio; // the days the read rows were queued on
};

// Where the pieces of a row's identity agree as text on both servers,
// whatever the types of their columns: what identidadeDaLinha() takes, and
// its CRC32, a number both servers give for the same row.
const QString crcDaIdentidade = QStringLiteral(
    "CRC32(CONCAT_WS(CHAR(31 USING utf8mb4), MD5(CONVERT(`Comunicado` USING utf8mb4)),"
    " DATE_FORMAT(`dtComunicado`, '%Y-%m-%d'), TIME_FORMAT(`HrComunicado`, '%H:%i:%s'),"
    " TRIM(CONVERT(`CodCli` USING utf8mb4)), RTRIM(CONVERT(`IMEI` USING utf8mb4))))");

// Each step down splits a part whose sums differ into this many; once the
// parts that differ hold no more than `linhasATrazer` of the cloud's rows,
// their rows come.
constexpr int partesPorPasso = 8;
constexpr int ultimaDivisao = 8 * 8 * 8 * 8;
constexpr qlonglong linhasATrazer = 64;

// One side's reads, summed up: in all, per day, or per day and part; key
// and number of rows with their CRC32s' sum.
using Resumo = std::map<QString, QString>;

// What a side sums up and brings: the school's rows of the days followed
// (at the school, those sent) read on a day not after `hoje`, the school's
// today, nor, in the cloud, after the cloud's.
QString lidasDe(db::Connection& conexao, bool local, const QString& cnpj, const QString& inicio, const QString& hoje)
{
    return QStringLiteral("FROM cadcomunicado WHERE `cnpj` = %1 AND `dtComunicado` > %2%3"
                          " AND `DtLido` IS NOT NULL AND `DtLido` <= %4")
        .arg(conexao.literal(cnpj), conexao.literal(inicio), local ? QStringLiteral(" AND `Enviado` = 'S'") : QString(),
             local ? conexao.literal(hoje) : QStringLiteral("LEAST(CURRENT_DATE, %1)").arg(conexao.literal(hoje)));
}

Resumo resumir(db::Connection& conexao, const QString& origem, const QString& grupo, const QString& filtro)
{
    // HrLido is counted only so that a side without it says so every time,
    // not only when a read is to come.
    const db::ResultSet linhas = conexao.query(QStringLiteral("SELECT %1, COUNT(*), SUM(%2), COUNT(`HrLido`) %3%4"
                                                              " GROUP BY 1")
                                                   .arg(grupo, crcDaIdentidade, origem, filtro));
    Resumo resumo;
    for (std::size_t r = 0; r < linhas.rowCount(); ++r)
        resumo[linhas.text(r, 0)] = linhas.text(r, 1) + QLatin1Char('/') + linhas.text(r, 2);
    return resumo;
}

// The keys whose sums differ between the two sides.
QStringList diferentes(const Resumo& escola, const Resumo& nuvem)
{
    QStringList chaves;
    for (const auto& [chave, soma] : nuvem) {
        const auto outra = escola.find(chave);
        if (outra == escola.end() || outra->second != soma)
            chaves << chave;
    }
    for (const auto& [chave, soma] : escola) {
        if (!nuvem.contains(chave))
            chaves << chave;
    }
    return chaves;
}

const QString diaDoEnvio = QStringLiteral("DATE_FORMAT(`dtComunicado`, '%Y-%m-%d')");

// The rows of a day split into `divisao` parts by their identity's CRC32.
QString parteDoDia(int divisao)
{
    return QStringLiteral("CONCAT(%1, ' ', %2 MOD %3)").arg(diaDoEnvio, crcDaIdentidade).arg(divisao);
}

// How many of the cloud's rows these keys hold.
qlonglong linhasEm(const Resumo& nuvem, const QStringList& chaves)
{
    qlonglong linhas = 0;
    for (const QString& chave : chaves) {
        const auto soma = nuvem.find(chave);
        if (soma != nuvem.end())
            linhas += soma->second.section(QLatin1Char('/'), 0, 0).toLongLong();
    }
    return linhas;
}

QString dentreEstes(db::Connection& conexao, const QString& expressao, const QStringList& valores)
{
    QStringList literais;
    for (const QString& valor : valores)
        literais << conexao.literal(valor);
    return QStringLiteral(" AND %1 IN (%2)").arg(expressao, literais.join(QStringLiteral(", ")));
}

Lidas lidasNaNuvem(db::Connection& nuvem, const QString& origem, const QString& filtro)
{
    const db::ResultSet resultado = nuvem.query(
        QStringLiteral("SELECT %1, `dtComunicado`, `HrComunicado`, `CodCli`, `IMEI`, `DtLido`, `HrLido` %2%3")
            .arg(md5DoTexto, origem, filtro));
    Lidas lidas;
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        if (nulo(resultado, r, 1))
            continue; // no local row is without its day
        const QString data = resultado.text(r, 1);
        lidas.leituras.push_back({identidadeDaLinha(resultado.text(r, 0), data, resultado.text(r, 2),
                                                    resultado.text(r, 3), resultado.text(r, 4)),
                                  resultado.text(r, 5), semZerosDaFracao(resultado.text(r, 6))});
        lidas.datasDeEnvio.insert(data);
    }
    return lidas;
}

} // namespace

// The parts are joined by a control character, so that neighbouring columns cannot run together:
// codes "1" and "23" stay apart from "12" and "3". The code loses blanks at both ends, the IMEI
// only those at its end, so an IMEI with a leading blank is still a different one.
QString identidadeDaLinha(const QString& md5, const QString& data, const QString& hora, const QString& codcli,
                          const QString& imei)
{
    const auto semBrancosAoFim = [](const QString& valor) {
        qsizetype fim = valor.size();
        while (fim > 0 && valor.at(fim - 1) == QLatin1Char(' '))
            --fim;
        return valor.left(fim);
    };
    return QStringList{md5.toLower(), data, semZerosDaFracao(hora), codcli.trimmed(), semBrancosAoFim(imei)}.join(
        QChar(0x1f));
}

// Works in two passes: the first strikes out the cloud's reads the school has already, the second
// hands out what is left. For two equal local rows, one read at 08:00 and one without a date, and
// cloud reads at 08:00 and 09:30, the 08:00 is struck out and the undated row gets 09:30. Handing
// out before every dated row was seen could give the 08:00 twice.
std::vector<Marcacao> marcacoes(const std::vector<LinhaLocal>& locais, const std::vector<Leitura>& lidas)
{
    QHash<QString, std::vector<std::pair<QString, QString>>> porIdentidade;
    for (const Leitura& leitura : lidas)
        porIdentidade[leitura.identidade].emplace_back(leitura.data, leitura.hora);
    QHash<QString, std::vector<std::size_t>> semData;
    for (std::size_t i = 0; i < locais.size(); ++i) {
        const LinhaLocal& linha = locais[i];
        auto encontrada = porIdentidade.find(linha.identidade);
        // No read came for this identity. Skipping it here also means that every group in semData
        // has an entry in porIdentidade.
        if (encontrada == porIdentidade.end())
            continue;
        if (!linha.lida) {
            semData[linha.identidade].push_back(i);
            continue;
        }
        // A read the school has already stands for one of the cloud's.
        auto& datas = encontrada.value();
        // Takes out one equal read, not all of them: two copies read at the same moment need one
        // local row each. A local date the cloud did not send this time, such as one from before
        // the day asked, takes nothing away.
        const auto igual = std::find(datas.begin(), datas.end(), std::make_pair(linha.data, linha.hora));
        if (igual != datas.end())
            datas.erase(igual);
    }
    std::vector<Marcacao> resultado;
    for (auto grupo = semData.cbegin(); grupo != semData.cend(); ++grupo) {
        // A copy, sorted as pairs of date and time. Both are texts with the largest unit first, so
        // text order is time order, and a read without a time comes before the others of its day.
        auto datas = porIdentidade.value(grupo.key());
        std::sort(datas.begin(), datas.end());
        // The shorter side decides: with two undated rows and one read left, only the first row is
        // filled, and reads beyond the number of undated rows are dropped.
        const std::size_t quantas = std::min(datas.size(), grupo.value().size());
        for (std::size_t i = 0; i < quantas; ++i)
            resultado.push_back({grupo.value()[i], datas[i].first, datas[i].second});
    }
    // QHash gives its groups in no fixed order; sorting by position makes the writes follow the
    // order of `locais`.
    std::sort(resultado.begin(), resultado.end(),
              [](const Marcacao& a, const Marcacao& b) { return a.linha < b.linha; });
    return resultado;
}

namespace {

class Trazer {
public:
    Trazer(db::Connection& local, db::Connection& nuvem, const QString& cnpj, int dias, jobs::Andamento& andamento,
           jobs::Vez& vez)
        : local_(local)
        , nuvem_(nuvem)
        , cnpj_(cnpj)
        , andamento_(andamento)
        , vez_(vez)
        , dias_(dias)
    {
    }

    void executar(ResultadoDasLeituras& resultado)
    {
        const std::vector<QStringList> emOrdem =
            local_.schema().tableKeys(local_.settings().database, QStringLiteral("cadcomunicado")).inOrder();
        if (emOrdem.empty()) {
            resultado.falha = QStringLiteral("a tabela cadcomunicado da escola não tem chave que identifique "
                                             "cada linha");
            return;
        }
        chave_ = emOrdem.front();

        // The days followed and today, on the school's clock: the
        // announcements queued in the last days, whatever day their reads
        // carry. A read dated after today, on either clock, is not one yet.
        const db::ResultSet agora = local_.query(
            QStringLiteral("SELECT CURRENT_DATE, CURRENT_DATE - INTERVAL %1 DAY").arg(std::max(dias_, 1)));
        hoje_ = agora.text(0, 0);
        const QString inicio = agora.text(0, 1);
        const QString naEscola = lidasDe(local_, true, cnpj_, inicio, hoje_);
        const QString naNuvem = lidasDe(nuvem_, false, cnpj_, inicio, hoje_);
        andamento_.eventos();

        // Each side sums its reads up, in all and then, where the sums
        // differ, per day and per ever smaller part of a day; only the rows
        // of the parts that differ travel. An hour with no new read costs a
        // line from each side.
        QStringList chaves = diferentes(resumir(local_, naEscola, QStringLiteral("'-'"), QString()),
                                        resumir(nuvem_, naNuvem, QStringLiteral("'-'"), QString()));
        if (chaves.isEmpty())
            return;
        // The rows of the keys that differ, on either side.
        QString expressao; // none: all of them
        const auto dessas = [&](db::Connection& conexao) {
            if (expressao.isEmpty())
                return QString();
            QStringList dias;
            for (const QString& chave : chaves)
                dias << chave.section(QLatin1Char(' '), 0, 0);
            dias.removeDuplicates();
            const QString porDia = dentreEstes(conexao, QStringLiteral("`dtComunicado`"), dias);
            return expressao == diaDoEnvio ? porDia : porDia + dentreEstes(conexao, expressao, chaves);
        };
        for (int divisao = 0; divisao <= ultimaDivisao; divisao = divisao == 0 ? 1 : divisao * partesPorPasso) {
            const QString abaixo = divisao == 0 ? diaDoEnvio : parteDoDia(divisao * partesPorPasso);
            const Resumo daNuvem = resumir(nuvem_, naNuvem, abaixo, dessas(nuvem_));
            chaves = diferentes(resumir(local_, naEscola, abaixo, dessas(local_)), daNuvem);
            expressao = abaixo;
            andamento_.eventos();
            if (chaves.isEmpty())
                return;
            if (linhasEm(daNuvem, chaves) <= linhasATrazer)
                break;
        }
        const Lidas lidas = lidasNaNuvem(nuvem_, naNuvem, dessas(nuvem_));
        resultado.trazidas = lidas.leituras.size();
        andamento_.eventos();
        if (!lidas.leituras.empty())
            resultado.novas = escrever(lidas, dessas(local_));
        if (recusadas_ > 0) {
            // Asked again next time: the sums still differ.
            resultado.falha = QStringLiteral("a escola recusou %1 data(s) de leitura: %2").arg(recusadas_).arg(recusa_);
        }
    }

private:
    // The school's rows sent on the days the read rows were queued on, and
    // the read dates written into those that match one.
    std::size_t escrever(const Lidas& lidas, const QString& dasPartes)
    {
        QStringList colunasDaChave;
        for (const QString& coluna : chave_)
            colunasDaChave << db::quoted(coluna);
        std::vector<QString> datas(lidas.datasDeEnvio.cbegin(), lidas.datasDeEnvio.cend());
        std::sort(datas.begin(), datas.end());
        QStringList literais;
        for (const QString& data : datas)
            literais << local_.literal(data);
        std::vector<LinhaLocal> locais;
        db::forEachBatch(local_, literais, datasPorComando, [&](const QStringList& lista) {
            const db::ResultSet linhas = local_.query(
                QStringLiteral("SELECT %1, %2, `dtComunicado`, `HrComunicado`, `CodCli`, `IMEI`, `DtLido`, `HrLido`"
                               " FROM cadcomunicado WHERE `Enviado` = 'S' AND `cnpj` = %3"
                               " AND `dtComunicado` IN (%4)%5 ORDER BY %1")
                    .arg(colunasDaChave.join(QStringLiteral(", ")), md5DoTexto, local_.literal(cnpj_),
                         lista.join(QStringLiteral(", ")), dasPartes));
            const auto n = static_cast<std::size_t>(chave_.size());
            for (std::size_t r = 0; r < linhas.rowCount(); ++r) {
                LinhaLocal linha;
                for (std::size_t c = 0; c < n; ++c) {
                    const auto valor = linhas.value(r, c);
                    linha.chave.push_back(valor ? db::Cell(valor->toByteArray()) : db::Cell());
                }
                linha.identidade = identidadeDaLinha(linhas.text(r, n), linhas.text(r, n + 1), linhas.text(r, n + 2),
                                                     linhas.text(r, n + 3), linhas.text(r, n + 4));
                // A date after today is no read: asked again, and replaced.
                linha.lida = !nulo(linhas, r, n + 5) && linhas.text(r, n + 5) <= hoje_;
                linha.data = linhas.text(r, n + 5);
                linha.hora = semZerosDaFracao(linhas.text(r, n + 6));
                locais.push_back(std::move(linha));
            }
            andamento_.eventos();
        });

        const std::vector<Marcacao> aEscrever = marcacoes(locais, lidas.leituras);
        std::size_t escritas = 0;
        vez_.confirmar();
        for (std::size_t i = 0; i < aEscrever.size(); ++i) {
            const Marcacao& marcacao = aEscrever[i];
            QStringList onde;
            const db::Row& chave = locais[marcacao.linha].chave;
            for (qsizetype c = 0; c < chave_.size(); ++c) {
                const db::Cell& valor = chave[static_cast<std::size_t>(c)];
                onde << (valor ? QStringLiteral("%1 = %2").arg(db::quoted(chave_[c]),
                                                               local_.literal(QString::fromUtf8(*valor)))
                               : QStringLiteral("%1 IS NULL").arg(db::quoted(chave_[c])));
            }
            // Only a row still without a date (or with one after today),
            // still sent: nothing else of it changes, and a date written
            // meanwhile stays.
            local_.send(QStringLiteral("UPDATE cadcomunicado SET `DtLido` = %1, `HrLido` = %2 WHERE %3"
                                       " AND (`DtLido` IS NULL OR `DtLido` > %4) AND `Enviado` = 'S'")
                            .arg(local_.literal(marcacao.data),
                                 local_.literal(marcacao.hora.isEmpty() ? std::nullopt : std::optional(marcacao.hora)),
                                 onde.join(QStringLiteral(" AND ")), local_.literal(hoje_)));
            if (local_.unanswered() >= escritasNaLinha || i + 1 == aEscrever.size()) {
                while (local_.unanswered() > 0)
                    escritas += respondida() ? 1 : 0;
                andamento_.eventos();
                if (i + 1 < aEscrever.size())
                    vez_.confirmar();
            }
        }
        return escritas;
    }

    // Whether the oldest write waiting for its answer wrote its row. A
    // row the school refuses keeps its place for the next run; the others
    // still go.
    bool respondida()
    {
        try {
            return local_.finish() > 0;
        } catch (const db::Error& erro) {
            // On a lost connection the remaining answers cannot come. Raising leaves executar()
            // before the day is stored, so the same reads are asked for again.
            if (!local_.connected())
                throw;
            // Only the first refusal's message is kept; the count tells how many there were.
            if (recusadas_++ == 0)
                recusa_ = erro.message();
            return false;
        }
    }

    db::Connection& local_;
    db::Connection& nuvem_;
    QString cnpj_;
    jobs::Andamento& andamento_;
    jobs::Vez& vez_;
    int dias_;
    QStringList chave_;
    QString hoje_; // on the school's clock
    std::size_t recusadas_ = 0;
    QString recusa_;
};

} // namespace

ResultadoDasLeituras trazerLeituras(db::Connection& local, db::Connection& nuvem, const QString& cnpj,
                                    jobs::Andamento& andamento, jobs::Vez& vez, int dias)
{
    ResultadoDasLeituras resultado;
    if (cnpj.count(QLatin1Char('0')) == cnpj.size()) {
        resultado.falha = QStringLiteral("o CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros");
        return resultado;
    }
    try {
        Trazer(local, nuvem, cnpj, dias, andamento, vez).executar(resultado);
    } catch (const db::Error& erro) {
        resultado.falha = erro.message();
    }
    return resultado;
}

ResultadoDasLeituras trazerLeituras(db::Connection& local, db::Connection& nuvem, jobs::Andamento& andamento,
                                    jobs::Vez& vez, int dias)
{
    QString cnpj;
    try {
        const db::ResultSet escola = local.query(QStringLiteral("SELECT cnpj FROM cadempresa LIMIT 1"));
        if (escola.rowCount() == 1)
            cnpj = text::SoNumeros(escola.text(0, 0));
    } catch (const db::Error& erro) {
        ResultadoDasLeituras resultado;
        resultado.falha = erro.message();
        return resultado;
    }
    return trazerLeituras(local, nuvem, cnpj, andamento, vez, dias);
}

} // namespace announcements
