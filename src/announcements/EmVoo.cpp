#include "announcements/EmVoo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <stdexcept>

namespace announcements {

namespace {

constexpr int versao = 1;

QJsonArray paraJson(const db::Row& linha)
{
    QJsonArray valores;
    for (const db::Cell& valor : linha)
        valores.append(valor ? QJsonValue(QString::fromLatin1(valor->toBase64())) : QJsonValue());
    return valores;
}

db::Row deJson(const QJsonValue& json)
{
    db::Row linha;
    for (const QJsonValue& valor : json.toArray()) {
        if (valor.isNull())
            linha.emplace_back();
        else
            linha.emplace_back(QByteArray::fromBase64(valor.toString().toLatin1()));
    }
    return linha;
}

} // namespace

QByteArray chaveDaLinha(const db::Row& linha)
{
    QByteArray texto;
    for (const db::Cell& valor : linha) {
        // A length before each value keeps "a" + "bc" apart from "ab" + "c".
        texto += valor ? QByteArray::number(valor->size()) + ':' + *valor : QByteArrayLiteral("-");
        texto += ';';
    }
    return texto;
}

namespace {

[[noreturn]] void falhar(const QString& texto)
{
    throw std::runtime_error(texto.toStdString());
}

} // namespace

const QStringList& colunasDeIdentidade()
{
    static const QStringList colunas{QStringLiteral("Comunicado"), QStringLiteral("dtComunicado"),
                                     QStringLiteral("HrComunicado"), QStringLiteral("CodCli"),
                                     QStringLiteral("cnpj"),        QStringLiteral("IMEI")};
    return colunas;
}

RegistroEmVoo::RegistroEmVoo(QString arquivo)
    : arquivo_(std::move(arquivo))
{
}

bool RegistroEmVoo::existe() const
{
    return QFileInfo::exists(arquivo_);
}

void RegistroEmVoo::gravar(const std::vector<ComunicadoEmVoo>& lote) const
{
    QJsonArray linhas;
    for (const ComunicadoEmVoo& comunicado : lote) {
        linhas.append(QJsonObject{{QStringLiteral("local"), paraJson(comunicado.local)},
                                  {QStringLiteral("nuvem"), paraJson(comunicado.nuvem)},
                                  {QStringLiteral("sessao"), QString::number(comunicado.sessao.id)},
                                  {QStringLiteral("servidor"), comunicado.sessao.server}});
    }
    const QJsonObject registro{{QStringLiteral("versao"), versao}, {QStringLiteral("lote"), linhas}};

    QDir().mkpath(QFileInfo(arquivo_).absolutePath());
    QSaveFile arquivo(arquivo_);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(QJsonDocument(registro).toJson(QJsonDocument::Compact)) < 0
        || !arquivo.commit()) {
        falhar(QStringLiteral("Não foi possível gravar %1 (%2): os comunicados não foram enviados.")
                   .arg(QDir::toNativeSeparators(arquivo_), arquivo.errorString()));
    }
}

std::vector<ComunicadoEmVoo> RegistroEmVoo::ler() const
{
    QFile arquivo(arquivo_);
    if (!arquivo.exists())
        return {};
    if (!arquivo.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("Não foi possível ler %1 (%2).").arg(QDir::toNativeSeparators(arquivo_), arquivo.errorString()));
    QJsonParseError erro{};
    const QJsonDocument documento = QJsonDocument::fromJson(arquivo.readAll(), &erro);
    if (erro.error != QJsonParseError::NoError || documento.object().value(QStringLiteral("versao")).toInt() != versao)
        falhar(QStringLiteral("O arquivo %1 está danificado.").arg(QDir::toNativeSeparators(arquivo_)));

    std::vector<ComunicadoEmVoo> lote;
    for (const QJsonValue& linha : documento.object().value(QStringLiteral("lote")).toArray()) {
        const QJsonObject objeto = linha.toObject();
        // A record without its session came from before it was kept: no
        // session is waited for.
        const db::SessionIdentity sessao{objeto.value(QStringLiteral("sessao")).toString().toULongLong(),
                                         objeto.value(QStringLiteral("servidor")).toString()};
        lote.push_back({deJson(objeto.value(QStringLiteral("local"))), deJson(objeto.value(QStringLiteral("nuvem"))), sessao});
    }
    return lote;
}

void RegistroEmVoo::apagar() const
{
    QFile arquivo(arquivo_);
    if (arquivo.exists() && !arquivo.remove())
        falhar(QStringLiteral("Não foi possível apagar %1 (%2).").arg(QDir::toNativeSeparators(arquivo_), arquivo.errorString()));
}

std::vector<bool> jaNaNuvem(const std::vector<ComunicadoEmVoo>& lote, const std::vector<db::Row>& naNuvem,
                            const std::vector<db::Row>& jaEnviados)
{
    QHash<QByteArray, qsizetype> disponiveis;
    for (const db::Row& linha : naNuvem)
        ++disponiveis[chaveDaLinha(linha)];
    QHash<QByteArray, qsizetype> enviados;
    for (const db::Row& linha : jaEnviados)
        ++enviados[chaveDaLinha(linha)];
    // The copies of rows sent before are the cloud's first; what is left of
    // each identity belongs to the rows of the lot, in their order.
    QHash<QByteArray, bool> descontado;
    std::vector<bool> resultado;
    for (const ComunicadoEmVoo& comunicado : lote) {
        const QByteArray daNuvem = chaveDaLinha(comunicado.nuvem);
        if (!descontado.value(daNuvem)) {
            disponiveis[daNuvem] -= enviados.value(chaveDaLinha(comunicado.local));
            descontado[daNuvem] = true;
        }
        qsizetype& restantes = disponiveis[daNuvem];
        resultado.push_back(restantes > 0);
        if (restantes > 0)
            --restantes;
    }
    return resultado;
}

PerguntaANuvem perguntaDeIdentidade(const std::vector<db::Row>& identidades)
{
    const QStringList& colunas = colunasDeIdentidade();
    QStringList casos;
    QStringList alternativas;
    std::vector<db::Cell> valores;
    QSet<QByteArray> vistas;
    for (std::size_t i = 0; i < identidades.size(); ++i) {
        const QByteArray chave = chaveDaLinha(identidades[i]);
        if (vistas.contains(chave))
            continue;
        vistas.insert(chave);
        QStringList partes;
        for (qsizetype c = 0; c < colunas.size(); ++c) {
            partes << QStringLiteral("%1 <=> ?").arg(db::quoted(colunas[c]));
            valores.push_back(identidades[i][static_cast<std::size_t>(c)]);
        }
        const QString condicao = partes.join(QStringLiteral(" AND "));
        casos << QStringLiteral("WHEN %1 THEN %2").arg(condicao, QString::number(i));
        alternativas << QLatin1Char('(') + condicao + QLatin1Char(')');
    }
    // The values go twice: once to name the identity a row has, once to
    // pick the rows.
    std::vector<db::Cell> parametros = valores;
    parametros.insert(parametros.end(), valores.begin(), valores.end());
    return {QStringLiteral("SELECT CASE %1 END FROM cadcomunicado WHERE %2")
                .arg(casos.join(QLatin1Char(' ')), alternativas.join(QStringLiteral(" OR "))),
            std::move(parametros)};
}

QString condicaoDeIdentidade(const std::vector<db::Row>& identidades,
                             const std::function<QString(const QString&)>& escape)
{
    const QStringList& colunas = colunasDeIdentidade();
    QStringList alternativas;
    QSet<QByteArray> vistas;
    for (const db::Row& identidade : identidades) {
        const QByteArray chave = chaveDaLinha(identidade);
        if (vistas.contains(chave))
            continue;
        vistas.insert(chave);
        QStringList partes;
        // The long text is compared by the caller, byte for byte.
        for (qsizetype i = 1; i < colunas.size(); ++i) {
            const db::Cell& valor = identidade[static_cast<std::size_t>(i)];
            partes << QStringLiteral("`%1` <=> %2").arg(
                colunas[i], valor ? QLatin1Char('\'') + escape(QString::fromUtf8(*valor)) + QLatin1Char('\'')
                                  : QStringLiteral("NULL"));
        }
        alternativas << QLatin1Char('(') + partes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return alternativas.join(QStringLiteral(" OR "));
}

} // namespace announcements
