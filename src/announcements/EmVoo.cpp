/*
 * Keeps the lot of announcements on its way to the cloud as one row of a local table, and works
 * out afterwards which of them the cloud already holds. Each announcement is recorded as its local
 * row, its cloud row and the identity of a session, written as one JSON document and parsed back
 * on reading. gravar belongs before the sending, since its error text says nothing was sent; ler
 * gives the rows back until apagar drops them. The query builders then look rows up by their
 * identity columns, and jaNaNuvem counts the copies found. Rows are matched by position, so their
 * cells must follow the order of colunasDeIdentidade.
 */
#include "announcements/EmVoo.h"

#include "announcements/Envio.h"
#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Falhas.h"
#include "jobs/TabelasDoPrograma.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>

#include <stdexcept>

namespace announcements {

// Gives only a path, whether or not the file exists; acolher does nothing when it is absent. An
// empty `pasta` means the application's own local data folder.
QString arquivoAntigoEmVoo(const QString& pasta)
{
    const QString onde = pasta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                         : pasta;
    return QDir(onde).filePath(QStringLiteral("comunicados-em-voo.json"));
}

namespace {

// loteDe refuses a record with any other number, and one with no number too, as that reads as 0.
constexpr int versao = 1;

// Base64 carries the bytes unchanged whatever their encoding, which a JSON string could not. NULL
// becomes a JSON null and an empty text an empty string, so the two stay apart.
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

// The row as one hash key, equal only when every cell has the same bytes: "a", NULL and an empty
// text give "1:a;-;0:;".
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

// The order is a contract: cells are taken by these positions, and condicaoDeIdentidade skips the
// first column as the long text, so Comunicado must stay first.
const QStringList& colunasDeIdentidade()
{
    static const QStringList colunas{QStringLiteral("Comunicado"),   QStringLiteral("dtComunicado"),
                                     QStringLiteral("HrComunicado"), QStringLiteral("CodCli"),
                                     QStringLiteral("cnpj"),         QStringLiteral("IMEI")};
    return colunas;
}

namespace {

// The row of the table, as a literal of its statements.
const QString linhaEmVoo = db::literalAsIs(QStringLiteral("comunicados"));

QByteArray documentoDe(const std::vector<ComunicadoEmVoo>& lote)
{
    QJsonArray linhas;
    for (const ComunicadoEmVoo& comunicado : lote) {
        // The session's id goes as text because a JSON number may be held as a double, which loses
        // digits above 2^53.
        linhas.append(QJsonObject{{QStringLiteral("local"), paraJson(comunicado.local)},
                                  {QStringLiteral("nuvem"), paraJson(comunicado.nuvem)},
                                  {QStringLiteral("sessao"), QString::number(comunicado.sessao.id)},
                                  {QStringLiteral("servidor"), comunicado.sessao.server}});
    }
    const QJsonObject registro{{QStringLiteral("versao"), versao}, {QStringLiteral("lote"), linhas}};
    return QJsonDocument(registro).toJson(QJsonDocument::Compact);
}

// The rows of a record; nothing when `documento` is not one (`onde` says
// where it was found).
std::vector<ComunicadoEmVoo> loteDe(const QByteArray& documento, const QString& onde)
{
    QJsonParseError erro{};
    const QJsonDocument lido = QJsonDocument::fromJson(documento, &erro);
    if (erro.error != QJsonParseError::NoError || lido.object().value(QStringLiteral("versao")).toInt() != versao)
        falhar(QStringLiteral("%1 está danificado.").arg(onde));

    std::vector<ComunicadoEmVoo> lote;
    for (const QJsonValue& linha : lido.object().value(QStringLiteral("lote")).toArray()) {
        const QJsonObject objeto = linha.toObject();
        // A record without its session came from before it was kept: no
        // session is waited for.
        const db::SessionIdentity sessao{objeto.value(QStringLiteral("sessao")).toString().toULongLong(),
                                         objeto.value(QStringLiteral("servidor")).toString()};
        lote.push_back(
            {deJson(objeto.value(QStringLiteral("local"))), deJson(objeto.value(QStringLiteral("nuvem"))), sessao});
    }
    return lote;
}

} // namespace

LoteEmVoo::LoteEmVoo(db::Connection& local)
    : local_(local)
{
}

bool LoteEmVoo::existe() const
{
    const db::ResultSet contagem = local_.query(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE registro = %2").arg(jobs::tabelaEmVoo, linhaEmVoo));
    return db::requiredValue(contagem, 0, 0, QStringLiteral("pelo registro dos comunicados em envio")).toInt() > 0;
}

// Replaces the whole record, so rows of an earlier lot that still matter must be in `lote`, as
// acolher sees to. REPLACE does this only while registro is a unique key of the table.
void LoteEmVoo::gravar(const std::vector<ComunicadoEmVoo>& lote) const
{
    try {
        local_.executeBound(QStringLiteral("REPLACE INTO %1 (registro, conteudo, maquina, gravado_em)"
                                           " VALUES (%2, ?, ?, NOW())")
                                .arg(jobs::tabelaEmVoo, linhaEmVoo),
                            {documentoDe(lote), QSysInfo::machineHostName().toUtf8()});
    } catch (const db::Error&) {
        jobs::raiseWithNote(std::current_exception(), QStringLiteral("Os comunicados não foram enviados."));
    }
}

// No record gives an empty lot. A record whose content is NULL is read as an empty document, which
// is not JSON, and raises as damaged.
std::vector<ComunicadoEmVoo> LoteEmVoo::ler() const
{
    const db::ResultSet registro = local_.query(
        QStringLiteral("SELECT conteudo FROM %1 WHERE registro = %2").arg(jobs::tabelaEmVoo, linhaEmVoo));
    if (registro.rowCount() == 0)
        return {};
    const auto documento = registro.value(0, 0);
    return loteDe(
        documento ? documento->toByteArray() : QByteArray(),
        QStringLiteral("O registro dos comunicados em envio (tabela %1 do banco local)").arg(jobs::tabelaEmVoo));
}

void LoteEmVoo::apagar() const
{
    local_.execute(QStringLiteral("DELETE FROM %1 WHERE registro = %2").arg(jobs::tabelaEmVoo, linhaEmVoo));
}

// Moves the old file's lot into the table, ahead of the rows already recorded there. A damaged
// file raises before anything is written and stays where it is.
void LoteEmVoo::acolher(const QString& arquivo) const
{
    QFile antigo(arquivo);
    if (!antigo.exists())
        return;
    if (!antigo.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("Não foi possível ler %1 (%2).")
                   .arg(QDir::toNativeSeparators(arquivo), antigo.errorString()));
    std::vector<ComunicadoEmVoo> lote = loteDe(antigo.readAll(),
                                               QStringLiteral("O arquivo %1").arg(QDir::toNativeSeparators(arquivo)));
    antigo.close();
    for (ComunicadoEmVoo& comunicado : ler())
        lote.push_back(std::move(comunicado));
    // Recorded before the file is removed, so that a failure between the two steps loses no row.
    gravar(lote);
    if (!antigo.remove())
        falhar(QStringLiteral("Não foi possível apagar %1 (%2).")
                   .arg(QDir::toNativeSeparators(arquivo), antigo.errorString()));
}

// Two copies at four thirds each make 8/3: a lot of 3,000 bytes takes some 8,000 of the 9,000
// allowed, and the field names and sessions must fit in the rest.
std::uint64_t bytesPorLoteEmVoo(db::Connection& local)
{
    // The record holds each row's identity twice (as read and as sent), in
    // base64: under three times the bytes of the rows themselves.
    return db::batchBytes(local) / 3;
}

// Tells, for each row of the lot, whether the cloud has its copy. Identical rows can't be told
// apart, so they are counted: with 3 copies in the cloud, 1 of them sent before, a lot of 3 such
// rows gives true, true, false. `naNuvem` is matched against the cloud form of a row, `jaEnviados`
// against its local form.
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
        // Only the first row of an identity deducts the copies sent before. In the example above,
        // a second deduction would leave 0 for the second row and report it as absent.
        if (!descontado.value(daNuvem)) {
            disponiveis[daNuvem] -= enviados.value(chaveDaLinha(comunicado.local));
            descontado[daNuvem] = true;
        }
        // May be zero or negative, when the cloud has fewer copies than were counted as sent; the
        // row is then reported as absent.
        qsizetype& restantes = disponiveis[daNuvem];
        resultado.push_back(restantes > 0);
        if (restantes > 0)
            --restantes;
    }
    return resultado;
}

// Builds a statement that returns one number for each matching cloud row: the index in
// `identidades` of the identity it has. Needs at least one identity, or the CASE and the WHERE are
// left empty.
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
            // The null-safe comparison lets a NULL cell find a NULL column, which a plain = would
            // never match.
            partes << QStringLiteral("%1 <=> ?").arg(db::quoted(colunas[c]));
            valores.push_back(identidades[i][static_cast<std::size_t>(c)]);
        }
        const QString condicao = partes.join(QStringLiteral(" AND "));
        // The number is the position in the whole list, repeats included: for identities A, A, B
        // the cases are 0 and 2.
        casos << QStringLiteral("WHEN %1 THEN %2").arg(condicao, QString::number(i));
        alternativas << QLatin1Char('(') + condicao + QLatin1Char(')');
    }
    // The values go twice: once to name the identity a row has, once to
    // pick the rows.
    std::vector<db::Cell> parametros = valores;
    // Both halves list the placeholders in the same order, so the values are simply repeated: two
    // distinct identities of six columns bind 24.
    parametros.insert(parametros.end(), valores.begin(), valores.end());
    return {QStringLiteral("SELECT CASE %1 END FROM cadcomunicado WHERE %2")
                .arg(casos.join(QLatin1Char(' ')), alternativas.join(QStringLiteral(" OR "))),
            std::move(parametros)};
}

// Like perguntaDeIdentidade's condition, but with the values written into the text and without the
// announcement's own, so it can also match rows that differ only there. With no identities the
// result is empty and cannot stand as a WHERE.
QString condicaoDeIdentidade(const std::vector<db::Row>& identidades, const db::Escape& escape)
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
            partes << QStringLiteral("%1 <=> %2")
                          .arg(db::quoted(colunas[i]),
                               db::literal(valor ? std::optional(QString::fromUtf8(*valor)) : std::nullopt, escape));
        }
        alternativas << QLatin1Char('(') + partes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return alternativas.join(QStringLiteral(" OR "));
}

} // namespace announcements
