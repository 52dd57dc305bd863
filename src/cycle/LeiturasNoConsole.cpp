#include "cycle/LeiturasNoConsole.h"

#include "cycle/BancoDaEscola.h"
#include "cycle/Opcoes.h"

#include "announcements/Leituras.h"
#include "announcements/Quadro.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "program/Console.h"

namespace cycle {

int listarLeituras(int dias)
{
    db::Connection local(QStringLiteral("ConexaoLocal"));
    int acompanhados = announcements::diasDasLeituras;
    if (const int codigo = conectarBancoDaEscola(local, &acompanhados); codigo != Done)
        return codigo;
    std::vector<announcements::LinhaDoQuadro> linhas;
    try {
        linhas = announcements::quadroDeLeituras(local, dias, acompanhados);
    } catch (const db::Error& erro) {
        program::printLines(stderr, QStringLiteral("Os comunicados (tabela cadcomunicado do banco %1) não puderam ser"
                                                   " lidos: %2")
                                        .arg(local.settings().database, erro.message()));
        return JobFailed;
    }
    QString texto = QStringLiteral("Comunicados dos últimos %1 dia(s) no banco %2, o mais recente primeiro:\n")
                        .arg(dias)
                        .arg(local.settings().database);
    if (linhas.empty())
        texto += QStringLiteral("  nenhum comunicado nesses dias\n");
    else
        texto += announcements::tabelaDoQuadro(linhas, acompanhados);
    program::printText(stdout, program::visible(texto));
    return Done;
}

} // namespace cycle
