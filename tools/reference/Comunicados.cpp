// The announcement upload as the rules write it: the pending rows by the four
// lines of its select, and for each one INSERT into the cloud naming the
// copied columns whose value is not NULL, then one UPDATE that marks the
// local row by its key.

#include "Reference.h"

#include "db/Error.h"

#include <cstdint>
#include <map>
#include <vector>

namespace reference {

namespace {

const QStringList copiadas{QStringLiteral("Comunicado"),   QStringLiteral("dtComunicado"),
                           QStringLiteral("HrComunicado"), QStringLiteral("Ativo"),
                           QStringLiteral("CodCli"),       QStringLiteral("DtLido"),
                           QStringLiteral("HrLido"),       QStringLiteral("cnpj"),
                           QStringLiteral("IMEI"),         QStringLiteral("dtParaEnvio"),
                           QStringLiteral("envioImediato")};

// Where each column of a result is, by its name in any case.
std::map<QString, std::size_t> posicoes(const db::ResultSet& resultado)
{
    std::map<QString, std::size_t> onde;
    for (std::size_t i = 0; i < resultado.columns().size(); ++i)
        onde[resultado.columns()[i].name.toLower()] = i;
    return onde;
}

std::size_t posicao(const std::map<QString, std::size_t>& onde, const QString& nome, const QString& consulta)
{
    const auto achada = onde.find(nome.toLower());
    if (achada == onde.end())
        throw db::Error(QStringLiteral("%1: Field '%2' not found.").arg(consulta, nome));
    return achada->second;
}

bool textual(db::ColumnKind tipo)
{
    return tipo == db::ColumnKind::Text || tipo == db::ColumnKind::LongText;
}

} // namespace

std::size_t enviarMensagens(db::Connection& local, db::Connection& cloud, std::size_t limite)
{
    const db::ResultSet pendentes = local.query(
        QStringList{QStringLiteral("select * from cadcomunicado"), QStringLiteral("where enviado='N'"),
                    QStringLiteral("and (envioImediato='S'"), QStringLiteral(" or DtParaEnvio=current_date)")}
            .join(QLatin1Char('\n')));
    const std::map<QString, std::size_t> colunasLocais = posicoes(pendentes);
    // The row's key: the auto-increment column, or else the primary key.
    QStringList chave;
    for (const db::Column& coluna : pendentes.columns()) {
        if (coluna.autoIncrement)
            chave = QStringList{coluna.name};
    }
    if (chave.isEmpty()) {
        const db::ResultSet primaria = local.query(QStringLiteral(
            "select column_name from information_schema.key_column_usage where table_schema = database()"
            " and table_name = 'cadcomunicado' and constraint_name = 'PRIMARY' order by ordinal_position"));
        for (std::size_t i = 0; i < primaria.rowCount(); ++i)
            chave << QString::fromUtf8(primaria.value(i, 0)->toByteArray());
    }

    std::size_t feitos = 0;
    std::map<QString, std::size_t> nuvem;
    std::vector<db::Column> colunasDaNuvem;
    for (std::size_t linha = 0; linha < pendentes.rowCount() && feitos < limite; ++linha, ++feitos) {
        if (colunasDaNuvem.empty()) {
            const db::ResultSet vazia = cloud.query(QStringLiteral("select * from cadcomunicado where 0 = 1"));
            colunasDaNuvem = vazia.columns();
            nuvem = posicoes(vazia);
        }
        // Each value as text: NULL is the empty text, which a text column
        // keeps and any other column takes as NULL, and so is left out.
        QStringList nomes;
        QStringList valores;
        for (const QString& coluna : copiadas) {
            const auto lido = pendentes.value(linha, posicao(colunasLocais, coluna, QStringLiteral("qryEu")));
            const db::Column& destino = colunasDaNuvem[posicao(nuvem, coluna, QStringLiteral("tblComunicadoNuvem"))];
            if (!lido && !textual(destino.kind))
                continue;
            nomes << QLatin1Char('`') + destino.name + QLatin1Char('`');
            valores << QLatin1Char('\'') + cloud.escape(lido ? QString::fromUtf8(lido->toByteArray()) : QString())
                           + QLatin1Char('\'');
        }
        cloud.execute(QStringLiteral("insert into cadcomunicado (%1) values (%2)")
                          .arg(nomes.join(QLatin1Char(',')), valores.join(QLatin1Char(','))));

        QStringList onde;
        for (const QString& coluna : chave) {
            const auto lido = pendentes.value(linha, posicao(colunasLocais, coluna, QStringLiteral("qryEu")));
            onde << QStringLiteral("`%1` = '%2'").arg(coluna, local.escape(QString::fromUtf8(lido->toByteArray())));
        }
        const std::uint64_t marcadas = local.execute(QStringLiteral("update cadcomunicado set Enviado = 'S' where ")
                                                     + onde.join(QLatin1String(" and ")));
        if (marcadas != 1)
            throw db::Error(QStringLiteral("Update failed. Found %1 records").arg(marcadas));
    }
    return feitos;
}

} // namespace reference
