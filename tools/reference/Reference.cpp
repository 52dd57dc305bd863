#include "Reference.h"

#include "announcements/Comunicados.h"
#include "db/Error.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "grades/Notas.h"
#include "text/Normalizacao.h"

namespace reference {

std::size_t aplicarTelefones(db::Connection& local, db::Connection& cloud, const QString& ano, std::size_t limite)
{
    std::size_t feitos = 0;
    db::Query lista(QStringLiteral("qryLista"), cloud);
    lista.setSql(devices::sqlPesquisa(QString()));
    lista.open();
    db::Query alunos(QStringLiteral("qryTelefones"), local);
    for (lista.first(); !lista.eof() && feitos < limite; lista.next(), ++feitos) {
        const QString imei = lista.fieldByName(QStringLiteral("imei")).asString();
        const QString chave = text::ChaveTelefone(lista.fieldByName(QStringLiteral("tel")).asString());
        if (imei.trimmed().isEmpty())
            continue;
        for (const devices::Responsavel responsavel : devices::responsaveis) {
            alunos.close();
            alunos.setSql(devices::sqlAlunosDoTelefone(responsavel, ano, chave));
            alunos.open();
            if (alunos.recordCount() > 0) {
                alunos.edit();
                alunos.fieldByName(devices::slot(responsavel)).setAsString(imei);
                alunos.post();
            }
        }
    }
    return feitos;
}

std::size_t enviarMensagens(db::Connection& local, db::Connection& cloud, std::size_t limite)
{
    std::size_t feitos = 0;
    db::Query pendentes(QStringLiteral("qryEu"), local);
    pendentes.setSql(announcements::sqlPendentes());
    pendentes.open();
    db::Query nuvem(QStringLiteral("tblComunicadoNuvem"), cloud);
    nuvem.setSql({QStringLiteral("select * from cadcomunicado where 0 = 1")});
    for (pendentes.first(); !pendentes.eof() && feitos < limite; pendentes.next(), ++feitos) {
        nuvem.open();
        nuvem.insert();
        for (const QString& coluna : announcements::colunasCopiadas())
            nuvem.fieldByName(coluna).setAsString(pendentes.fieldByName(coluna).asString());
        nuvem.post();
        pendentes.edit();
        pendentes.fieldByName(QStringLiteral("Enviado")).setAsString(QStringLiteral("S"));
        pendentes.post();
    }
    return feitos;
}

QString enviarNotas(db::Connection& local, db::Connection& cloud, const QString& ano, std::size_t limite,
                    std::size_t* feitas)
{
    std::size_t feitos = 0;
    if (feitas)
        *feitas = 0;
    db::Query eu(QStringLiteral("eu"), local);
    eu.setSql(grades::sqlExtracao(ano));
    eu.open();
    if (eu.recordCount() == 0)
        return {};
    db::Query notas(QStringLiteral("qryNotas"), cloud);
    notas.setSql({grades::sqlDelete(text::SoNumeros(eu.fieldByName(QStringLiteral("cnpj")).asString()))});
    notas.execSql();

    const auto field = [&eu](const char* name) { return eu.fieldByName(QLatin1String(name)).asString(); };
    const auto date = [&eu](const char* name) {
        return grades::dataNumerica(eu.fieldByName(QLatin1String(name)).asDateTime().date());
    };
    const grades::Escape escape = [&cloud](const QString& value) { return cloud.escape(value); };
    QString erros;
    for (eu.first(); !eu.eof() && feitos < limite; eu.next(), ++feitos) {
        const grades::LinhaNota linha = grades::lerLinha(field, date);
        notas.setSql(grades::sqlInsert(linha, escape));
        try {
            notas.execSql();
        } catch (const db::Error&) {
            erros += notas.sql().join(QLatin1Char('\n')) + QStringLiteral("\n\n \n \n");
        }
    }
    if (feitas)
        *feitas = feitos;
    return erros;
}

} // namespace reference
