#include "Reference.h"

#include "db/Query.h"
#include "devices/Aparelhos.h"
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
        // The one rule this reference does not keep from the first way: a
        // phone key of fewer than eight digits, or of zeros only, matched
        // every phone ending with it (a device registered with the phone
        // "7", a placeholder "0000-0000"), which gave one family's slots
        // to another's device. Now such a key matches nobody, here as in
        // the program.
        if (imei.trimmed().isEmpty() || chave.isEmpty())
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

} // namespace reference
