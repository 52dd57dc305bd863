#include "devices/ChavesNaNuvem.h"

#include "db/Literal.h"
#include "devices/Aparelhos.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace devices {

namespace {

// The key's digest as the cloud works it out.
const QString resumoDaChave = QStringLiteral("CAST(CONV(LEFT(MD5(chave), 16), 16, 10) AS UNSIGNED)");

QString daEscola(const QString& cnpj)
{
    return QStringLiteral("%1 k join cadaparelho on cadaparelho.%2 = k.chave where k.cnpj = %3")
        .arg(tabelaDasChavesNaNuvem, colunaDaChaveDeTelefone, db::literalAsIs(cnpj));
}

} // namespace

ResumoDasChaves resumoDasChaves(const QStringList& chaves)
{
    ResumoDasChaves resumo;
    for (const QString& chave : chaves) {
        const QByteArray md5 = QCryptographicHash::hash(chave.toLatin1(), QCryptographicHash::Md5);
        ++resumo.chaves;
        resumo.resumo ^= qFromBigEndian<quint64>(md5.constData());
    }
    return resumo;
}

QStringList sqlResumoDaTabelaDasChaves(const QString& cnpj, const QString& chave)
{
    const QString escola = db::literalAsIs(cnpj);
    return {
        QStringLiteral("select (select count(*) from %1 where cnpj = %2),").arg(tabelaDasChavesNaNuvem, escola),
        QStringLiteral(" (select bit_xor(%1) from %2 where cnpj = %3),")
            .arg(resumoDaChave, tabelaDasChavesNaNuvem, escola),
        QStringLiteral(" count(*), bit_xor(%1)").arg(resumoDaLinha(QStringLiteral("cadaparelho.") + db::quoted(chave))),
        QStringLiteral(" from ") + daEscola(cnpj)};
}

QStringList sqlAparelhosDaTabelaDasChaves(const QString& cnpj, const QString& chave)
{
    const QString coluna = QStringLiteral("cadaparelho.") + db::quoted(chave);
    return {QStringLiteral("select cadaparelho.*, %1 as %2").arg(resumoDaLinha(coluna), colunaDoResumo),
            QStringLiteral(" from ") + daEscola(cnpj), QStringLiteral("order by cadaparelho.responsavel, ") + coluna};
}

QString sqlApagarChaves(const QString& cnpj)
{
    return QStringLiteral("delete from %1 where cnpj = %2").arg(tabelaDasChavesNaNuvem, db::literalAsIs(cnpj));
}

QString sqlApagarChaves(const QString& cnpj, const QStringList& chaves)
{
    QStringList entre;
    for (const QString& oito : chaves)
        entre << db::literalAsIs(oito);
    return sqlApagarChaves(cnpj) + QStringLiteral(" and chave in (%1)").arg(entre.join(QLatin1Char(',')));
}

QStringList partesDasChaves(const QString& cnpj, const QStringList& chaves)
{
    QStringList partes;
    for (const QString& oito : chaves)
        partes << QStringLiteral("(%1, %2)").arg(db::literalAsIs(cnpj), db::literalAsIs(oito));
    return partes;
}

QString sqlInserirChaves(const QStringList& partes)
{
    return QStringLiteral("insert into %1 (cnpj, chave) values %2")
        .arg(tabelaDasChavesNaNuvem, partes.join(QLatin1Char(',')));
}

} // namespace devices
