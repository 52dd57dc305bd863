#include "announcements/Leituras.h"

#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/ResultSet.h"
#include "db/Schema.h"
#include "jobs/Andamento.h"
#include "jobs/TabelasDoPrograma.h"
#include "jobs/Trava.h"
#include "text/Normalizacao.h"

#include <QDate>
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
    static const QRegularExpression fracaoZerada(QStringLiteral("\\.0*$"));
    return hora.remove(fracaoZerada);
}

bool nulo(const db::ResultSet& resultado, std::size_t linha, std::size_t coluna)
{
    return !resultado.value(linha, coluna).has_value();
}

class Memoria {
public:
    Memoria(db::Connection& local, QString nuvem, QString cnpj)
        : local_(local)
        , nuvem_(std::move(nuvem))
        , cnpj_(std::move(cnpj))
    {
    }

    // The day last asked, on the cloud's clock; none when the school never
    // asked this cloud, or when the memory cannot be read.
    std::optional<QString> ler()
    {
        try {
            preparar();
            const db::ResultSet dia = local_.query(
                QStringLiteral("SELECT perguntado_em FROM %1 WHERE id = 1 AND nuvem = %2 AND cnpj = %3")
                    .arg(jobs::tabelaDasLeituras, local_.literal(nuvem_), local_.literal(cnpj_)));
            if (dia.rowCount() == 1 && !nulo(dia, 0, 0))
                return dia.text(0, 0);
        } catch (const db::Error&) {
            if (!local_.connected())
                throw;
            disponivel_ = false;
        }
        return std::nullopt;
    }

    bool disponivel() const { return disponivel_; }

    void gravar(const QString& dia)
    {
        if (!disponivel_)
            return;
        try {
            local_.execute(
                QStringLiteral("INSERT INTO %1 (id, nuvem, cnpj, perguntado_em)"
                               " VALUES (1, %2, %3, %4) ON DUPLICATE KEY UPDATE"
                               " nuvem = VALUES(nuvem), cnpj = VALUES(cnpj),"
                               " perguntado_em = VALUES(perguntado_em)")
                    .arg(jobs::tabelaDasLeituras, local_.literal(nuvem_), local_.literal(cnpj_), local_.literal(dia)));
        } catch (const db::Error&) {
            if (!local_.connected())
                throw;
        }
    }

private:
    void preparar() { jobs::criarSeFaltarem(local_, {jobs::tabelaDasLeituras}); }

    db::Connection& local_;
    QString nuvem_;
    QString cnpj_;
    bool disponivel_ = true;
};

struct Lidas {
    std::vector<Leitura> leituras;
    QSet<QString> datasDeEnvio; // the days the read rows were queued on
};

Lidas lidasNaNuvem(db::Connection& nuvem, const QString& cnpj, const QString& desde)
{
    const db::ResultSet resultado = nuvem.query(
        QStringLiteral("SELECT %1, `dtComunicado`, `HrComunicado`, `CodCli`, `IMEI`, `DtLido`, `HrLido`"
                       " FROM cadcomunicado WHERE `cnpj` = %2 AND `DtLido` >= %3")
            .arg(md5DoTexto, nuvem.literal(cnpj), nuvem.literal(desde)));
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

std::vector<Marcacao> marcacoes(const std::vector<LinhaLocal>& locais, const std::vector<Leitura>& lidas)
{
    QHash<QString, std::vector<std::pair<QString, QString>>> porIdentidade;
    for (const Leitura& leitura : lidas)
        porIdentidade[leitura.identidade].emplace_back(leitura.data, leitura.hora);
    QHash<QString, std::vector<std::size_t>> semData;
    for (std::size_t i = 0; i < locais.size(); ++i) {
        const LinhaLocal& linha = locais[i];
        auto encontrada = porIdentidade.find(linha.identidade);
        if (encontrada == porIdentidade.end())
            continue;
        if (!linha.lida) {
            semData[linha.identidade].push_back(i);
            continue;
        }
        // A read the school has already stands for one of the cloud's.
        auto& datas = encontrada.value();
        const auto igual = std::find(datas.begin(), datas.end(), std::make_pair(linha.data, linha.hora));
        if (igual != datas.end())
            datas.erase(igual);
    }
    std::vector<Marcacao> resultado;
    for (auto grupo = semData.cbegin(); grupo != semData.cend(); ++grupo) {
        auto datas = porIdentidade.value(grupo.key());
        std::sort(datas.begin(), datas.end());
        const std::size_t quantas = std::min(datas.size(), grupo.value().size());
        for (std::size_t i = 0; i < quantas; ++i)
            resultado.push_back({grupo.value()[i], datas[i].first, datas[i].second});
    }
    std::sort(resultado.begin(), resultado.end(),
              [](const Marcacao& a, const Marcacao& b) { return a.linha < b.linha; });
    return resultado;
}

namespace {

class Trazer {
public:
    Trazer(db::Connection& local, db::Connection& nuvem, const QString& cnpj, jobs::Andamento& andamento,
           jobs::Vez& vez)
        : local_(local)
        , nuvem_(nuvem)
        , cnpj_(cnpj)
        , andamento_(andamento)
        , vez_(vez)
    {
    }

    void executar(ResultadoDasLeituras& resultado)
    {
        const db::TableKeys& chaves = local_.schema().tableKeys(local_.settings().database,
                                                                QStringLiteral("cadcomunicado"));
        const std::vector<QStringList> emOrdem = chaves.inOrder();
        if (emOrdem.empty()) {
            resultado.falha = QStringLiteral("a tabela cadcomunicado da escola não tem chave que identifique "
                                             "cada linha");
            return;
        }
        chave_ = emOrdem.front();

        Memoria memoria(local_, nuvem_.schema().session().server + QLatin1Char('/') + nuvem_.settings().database,
                        cnpj_);
        const std::optional<QString> ultimaVez = memoria.ler();
        // The cloud's day before the question: what is read while it runs is
        // asked again next time. A day of overlap covers an app whose clock
        // is a day behind the cloud's, in its time zone or otherwise.
        const db::ResultSet hoje = nuvem_.query(QStringLiteral("SELECT CURRENT_DATE, CURRENT_DATE - INTERVAL 30 DAY"));
        QString desde;
        const QDate ultimoDia = ultimaVez ? QDate::fromString(*ultimaVez, Qt::ISODate) : QDate();
        if (ultimoDia.isValid())
            desde = ultimoDia.addDays(-1).toString(Qt::ISODate);
        else if (memoria.disponivel())
            desde = QStringLiteral("0001-01-01"); // never asked: every read row
        else
            desde = hoje.text(0, 1); // nothing remembered: what the window shows
        andamento_.eventos();

        const Lidas lidas = lidasNaNuvem(nuvem_, cnpj_, desde);
        resultado.trazidas = lidas.leituras.size();
        andamento_.eventos();
        if (!lidas.leituras.empty())
            resultado.novas = escrever(lidas);
        if (recusadas_ > 0) {
            // Asked again from the same day next time.
            resultado.falha = QStringLiteral("a escola recusou %1 data(s) de leitura: %2").arg(recusadas_).arg(recusa_);
            return;
        }
        memoria.gravar(hoje.text(0, 0));
    }

private:
    // The school's rows sent on the days the read rows were queued on, and
    // the read dates written into those that match one.
    std::size_t escrever(const Lidas& lidas)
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
                               " AND `dtComunicado` IN (%4) ORDER BY %1")
                    .arg(colunasDaChave.join(QStringLiteral(", ")), md5DoTexto, local_.literal(cnpj_),
                         lista.join(QStringLiteral(", "))));
            const auto n = static_cast<std::size_t>(chave_.size());
            for (std::size_t r = 0; r < linhas.rowCount(); ++r) {
                LinhaLocal linha;
                for (std::size_t c = 0; c < n; ++c) {
                    const auto valor = linhas.value(r, c);
                    linha.chave.push_back(valor ? db::Cell(valor->toByteArray()) : db::Cell());
                }
                linha.identidade = identidadeDaLinha(linhas.text(r, n), linhas.text(r, n + 1), linhas.text(r, n + 2),
                                                     linhas.text(r, n + 3), linhas.text(r, n + 4));
                linha.lida = !nulo(linhas, r, n + 5);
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
            // Only a row still without a date, still sent: nothing else of
            // it changes, and a date written meanwhile stays.
            local_.send(QStringLiteral("UPDATE cadcomunicado SET `DtLido` = %1, `HrLido` = %2 WHERE %3"
                                       " AND `DtLido` IS NULL AND `Enviado` = 'S'")
                            .arg(local_.literal(marcacao.data),
                                 local_.literal(marcacao.hora.isEmpty() ? std::nullopt : std::optional(marcacao.hora)),
                                 onde.join(QStringLiteral(" AND "))));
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
            if (!local_.connected())
                throw;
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
    QStringList chave_;
    std::size_t recusadas_ = 0;
    QString recusa_;
};

} // namespace

ResultadoDasLeituras trazerLeituras(db::Connection& local, db::Connection& nuvem, const QString& cnpj,
                                    jobs::Andamento& andamento, jobs::Vez& vez)
{
    ResultadoDasLeituras resultado;
    if (cnpj.count(QLatin1Char('0')) == cnpj.size()) {
        resultado.falha = QStringLiteral("o CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros");
        return resultado;
    }
    try {
        Trazer(local, nuvem, cnpj, andamento, vez).executar(resultado);
    } catch (const db::Error& erro) {
        resultado.falha = erro.message();
    }
    return resultado;
}

ResultadoDasLeituras trazerLeituras(db::Connection& local, db::Connection& nuvem, jobs::Andamento& andamento,
                                    jobs::Vez& vez)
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
    return trazerLeituras(local, nuvem, cnpj, andamento, vez);
}

} // namespace announcements
