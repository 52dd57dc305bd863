#include "devices/ChavesNaNuvem.h"

#include "db/Literal.h"
#include "devices/Aparelhos.h"
#include "jobs/GatilhosDaNuvem.h"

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

QString sqlImpressaoDoResumoDosAparelhos(const QString& cnpj, bool pelaView)
{
    const QString versao = QStringLiteral("(select versao from %1 where cnpj = %2)")
                               .arg(db::quoted(tabelaDoResumoDosAparelhos), db::literalAsIs(cnpj));
    return QStringLiteral(
               "(select if(count(*) = 8 and %1 is not null, cast(conv(left(md5(concat_ws('|',"
               " group_concat(concat_ws(',', trigger_name, event_object_table, action_timing, event_manipulation,"
               " created, md5(action_statement)) order by trigger_name separator ';'), %1,"
               " coalesce((select max(id) from %2), 0),"
               " (select group_concat(table_name, ' ', create_time order by table_name) from information_schema.tables"
               " where table_schema = database() and table_name in ('cadaparelho', %3, %4, %5)))), 15), 16, 10)"
               " as signed), null)"
               " from %6 and trigger_name in"
               " ('peraluz_aparelhos_inclusao', 'peraluz_aparelhos_edicao', 'peraluz_aparelhos_exclusao',"
               " 'peraluz_chaves_inclusao', 'peraluz_chaves_edicao', 'peraluz_chaves_exclusao',"
               " 'peraluz_aparelhos_resumo_inclusao', 'peraluz_aparelhos_resumo_edicao'))")
        .arg(versao, db::quoted(tabelaDasFalhasDoResumoDosAparelhos), db::literalAsIs(tabelaDasChavesNaNuvem),
             db::literalAsIs(tabelaDoResumoDosAparelhos), db::literalAsIs(tabelaDasFalhasDoResumoDosAparelhos),
             jobs::gatilhosDaNuvem(pelaView));
}

QString sqlConferenciaDoResumoDosAparelhos(const QString& cnpj, const QString& chave,
                                           std::optional<std::int64_t> umAparelho, const QString& umaChave,
                                           bool pelaView)
{
    return QStringLiteral("select %1, %2 and %3")
        .arg(sqlImpressaoDoResumoDosAparelhos(cnpj, pelaView),
             umAparelho ? QStringLiteral("exists (select 1 from cadaparelho where %1 = %2)")
                              .arg(db::quoted(chave))
                              .arg(*umAparelho)
                        : QStringLiteral("1"),
             umaChave.isEmpty() ? QStringLiteral("1")
                                : QStringLiteral("exists (select 1 from %1 where cnpj = %2 and chave = %3)")
                                      .arg(tabelaDasChavesNaNuvem, db::literalAsIs(cnpj), db::literalAsIs(umaChave)));
}

QStringList sqlResumoDaTabelaDasChaves(const QString& cnpj, const QString& chave, bool comImpressao, bool pelaView)
{
    const QString escola = db::literalAsIs(cnpj);
    return {QStringLiteral("select (select count(*) from %1 where cnpj = %2),").arg(tabelaDasChavesNaNuvem, escola),
            QStringLiteral(" (select bit_xor(%1) from %2 where cnpj = %3),")
                .arg(resumoDaChave, tabelaDasChavesNaNuvem, escola),
            QStringLiteral(" count(*), bit_xor(%1)%2")
                .arg(resumoDaLinha(QStringLiteral("cadaparelho.") + db::quoted(chave)),
                     comImpressao ? QStringLiteral(", ") + sqlImpressaoDoResumoDosAparelhos(cnpj, pelaView)
                                  : QString()),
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
