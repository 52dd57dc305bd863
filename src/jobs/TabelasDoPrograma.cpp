/*
 * Keeps one fixed list of the program's own tables in the school's database, each entry joining a
 * name, the statement that makes the table, whether the runs need it, and the rights the school's
 * user must have. The list is built on the first call and shared from then on, so each lookup
 * hands out a reference into the same constant data. Small helpers shape the rights that can be
 * tried on their own, while a right written as a bare name is there to be granted, not tried.
 * Nothing here talks to a server: the statements are text for callers to run. The order of the
 * entries and of their rights matters, since callers get both as written.
 */
#include "jobs/TabelasDoPrograma.h"

#include <QStringList>

#include <stdexcept>
#include <vector>

namespace jobs {

namespace {

// The rights --testar asks for, by what they let the jobs do.
Direito ler(const char* comando)
{
    // The label and the privilege are fixed here, so an entry gives only its statement. Those
    // passed in are SELECT * with LIMIT 0: the server still checks the table and the right to read
    // every column, yet sends back no row. Direito keeps bare pointers, so the argument has to be
    // a string literal or something else that lives as long as the program; the buffer of a
    // temporary string would be gone by the time the list is read.
    return {"SELECT", "ler", comando};
}

// The privilege is a parameter because writing does not rest on the same one everywhere. Most
// tables pass INSERT, but peraluz_versao passes UPDATE and lists INSERT as a bare right, so there
// the answer about writing comes from the EXPLAIN UPDATE alone.
Direito gravar(const char* privilegio, const char* comando)
{
    // The statements given here begin with EXPLAIN, which has the server check the rights of the
    // write and plan it without carrying it out; the condition 1 = 0 matches no row besides.
    // INSERT ... SELECT from the same table fits whatever columns the table has, so a new column
    // does not call for a new statement.
    return {privilegio, "gravar", comando};
}

// Kept apart from gravar so that a user who may insert but not update is told which of the two is
// missing. A table that needs UPDATE without a question of its own, as peraluz_notas_alunos does,
// lists the bare name instead.
Direito atualizar(const char* comando)
{
    // The statements set a column to its own value, which also reads that column, so the server
    // wants SELECT on it as well as UPDATE. In the list ler comes before atualizar, so a missing
    // right to read shows up under its own label first.
    return {"UPDATE", "atualizar", comando};
}

// Used for the tables whose right to delete is tried on its own. peraluz_leituras lists DELETE as
// a bare name, so it is granted there but not tried; peraluz_versao and peraluz_lembretes do not
// ask for it at all.
Direito apagar(const char* comando)
{
    // The condition 1 = 0 names no column, so the statement depends on DELETE without needing
    // SELECT for a column it reads, unlike the one for UPDATE.
    return {"DELETE", "apagar", comando};
}

// A statement, once released, never changes where a numbered step runs it:
// what a later version needs is a step of its own.
const std::vector<TabelaDoPrograma>& todas()
{
    // Each entry fills the fields in the order the struct declares them: name, statement, needed
    // or not, rights. A right written as a bare name, such as CREATE, leaves acao and comando
    // null, so whoever reads them must check first. The table's name is also spelled out inside
    // every statement, apart from the constant in the first field, so a rename has to reach both.
    // IF NOT EXISTS leaves a table that is already there as it is: a column added to the text here
    // does not reach a database that has the table.
    static const std::vector<TabelaDoPrograma> tabelas{
        {tabelaDaVersao,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_versao (versao INT NOT NULL)"),
         true,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_versao LIMIT 0"),
          {"INSERT"},
          gravar("UPDATE", "EXPLAIN UPDATE peraluz_versao SET versao = versao WHERE 1 = 0")}},
        {tabelaDaTrava,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_trava ("
                        " trava VARCHAR(64) NOT NULL PRIMARY KEY,"
                        " sessao BIGINT UNSIGNED NOT NULL,"
                        " maquina VARCHAR(255) NOT NULL,"
                        " usuario VARCHAR(255) NOT NULL,"
                        " tarefa VARCHAR(255) NOT NULL,"
                        " inicio DATETIME NOT NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         true,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_trava LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_trava SELECT * FROM peraluz_trava WHERE 1 = 0"),
          atualizar("EXPLAIN UPDATE peraluz_trava SET sessao = sessao WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_trava WHERE 1 = 0")}},
        {tabelaEmVoo,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_em_voo ("
                        " registro VARCHAR(32) NOT NULL PRIMARY KEY,"
                        " conteudo LONGBLOB NOT NULL,"
                        " maquina VARCHAR(255) NOT NULL,"
                        " gravado_em DATETIME NOT NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         true,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_em_voo LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_em_voo SELECT * FROM peraluz_em_voo WHERE 1 = 0"),
          atualizar("EXPLAIN UPDATE peraluz_em_voo SET maquina = maquina WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_em_voo WHERE 1 = 0")}},
        // The runs' record.
        {tabelaDasExecucoes,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_execucoes ("
                        " id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                        " inicio DATETIME NOT NULL,"
                        " fim DATETIME NULL,"
                        " maquina VARCHAR(255) NOT NULL,"
                        " usuario VARCHAR(255) NOT NULL,"
                        " origem VARCHAR(255) NOT NULL,"
                        " sessao BIGINT UNSIGNED NOT NULL,"
                        " etapa VARCHAR(16) NULL,"
                        " aparelhos INT UNSIGNED NULL,"
                        " imeis INT UNSIGNED NULL,"
                        " comunicados INT UNSIGNED NULL,"
                        " notas INT UNSIGNED NULL,"
                        " recusadas INT UNSIGNED NULL,"
                        " resultado VARCHAR(16) NOT NULL,"
                        " motivo VARCHAR(1000) NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_execucoes LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_execucoes SELECT * FROM peraluz_execucoes WHERE 1 = 0"),
          atualizar("EXPLAIN UPDATE peraluz_execucoes SET fim = fim WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_execucoes WHERE 1 = 0")}},
        // What the last reading of the cloud's device list left.
        {tabelaDaNuvemDeAparelhos,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_aparelhos_nuvem ("
                        " nuvem VARCHAR(255) NOT NULL,"
                        " maior_chave BIGINT NOT NULL,"
                        " completa_em DATETIME NOT NULL,"
                        " conjunto_linhas BIGINT NULL,"
                        " conjunto_resumo BIGINT UNSIGNED NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_aparelhos_nuvem LIMIT 0"),
          gravar("INSERT",
                 "EXPLAIN INSERT INTO peraluz_aparelhos_nuvem SELECT * FROM peraluz_aparelhos_nuvem WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_aparelhos_nuvem WHERE 1 = 0")}},
        {tabelaDosAparelhosVistos,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_aparelhos_vistos ("
                        " posicao INT NOT NULL PRIMARY KEY,"
                        " chave BIGINT NOT NULL,"
                        " imei TEXT NULL,"
                        " tel TEXT NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_aparelhos_vistos LIMIT 0"),
          gravar("INSERT",
                 "EXPLAIN INSERT INTO peraluz_aparelhos_vistos SELECT * FROM peraluz_aparelhos_vistos WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_aparelhos_vistos WHERE 1 = 0")}},
        // The phone keys of the school's guardians at that reading, each
        // with how many of the devices remembered have it.
        {tabelaDasChavesDaEscola,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_aparelhos_chaves ("
                        " chave CHAR(8) NOT NULL PRIMARY KEY,"
                        " aparelhos INT NOT NULL,"
                        " resumo BIGINT NOT NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_aparelhos_chaves LIMIT 0"),
          gravar("INSERT",
                 "EXPLAIN INSERT INTO peraluz_aparelhos_chaves SELECT * FROM peraluz_aparelhos_chaves WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_aparelhos_chaves WHERE 1 = 0")}},
        // What the last grade publication left.
        {tabelaDaPublicacao,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_notas_nuvem ("
                        " id TINYINT UNSIGNED NOT NULL PRIMARY KEY,"
                        " nuvem VARCHAR(255) NOT NULL,"
                        " cnpj VARCHAR(64) NOT NULL,"
                        " linhas BIGINT UNSIGNED NOT NULL,"
                        " impressao CHAR(32) NOT NULL,"
                        " colunas CHAR(32) NOT NULL,"
                        " verificada_em DATETIME NOT NULL,"
                        " publicada_em DATETIME NOT NULL,"
                        " resumo CHAR(32) NULL"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_notas_nuvem LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_notas_nuvem SELECT * FROM peraluz_notas_nuvem WHERE 1 = 0"),
          atualizar("EXPLAIN UPDATE peraluz_notas_nuvem SET verificada_em = verificada_em WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_notas_nuvem WHERE 1 = 0"),
          {"DROP"}}},
        {tabelaDosAlunosPublicados,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_notas_alunos ("
                        " codcli VARCHAR(190) NOT NULL PRIMARY KEY,"
                        " linhas BIGINT UNSIGNED NOT NULL,"
                        " impressao CHAR(32) NULL,"
                        " nuvem CHAR(32) NOT NULL"
                        ") DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_bin"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_notas_alunos LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_notas_alunos SELECT * FROM peraluz_notas_alunos WHERE 1 = 0"),
          {"UPDATE"},
          apagar("EXPLAIN DELETE FROM peraluz_notas_alunos WHERE 1 = 0"),
          {"DROP"}}},
        // The day the school last asked, on the cloud's clock, for the cloud it
        // asked and the school it asked for.
        {tabelaDasLeituras,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_leituras ("
                        " id TINYINT UNSIGNED NOT NULL PRIMARY KEY,"
                        " nuvem VARCHAR(255) NOT NULL,"
                        " cnpj VARCHAR(64) NOT NULL,"
                        " perguntado_em DATE NOT NULL"
                        ") DEFAULT CHARSET = utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_leituras LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_leituras SELECT * FROM peraluz_leituras WHERE 1 = 0"),
          atualizar("EXPLAIN UPDATE peraluz_leituras SET perguntado_em = perguntado_em WHERE 1 = 0"),
          {"DELETE"}}},
        // The slots a run wrote with another IMEI, by run: filled from empty
        // (`antigo` empty) or taken from one device for another.
        {tabelaDasTrocas,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_trocas ("
                        " id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                        " execucao BIGINT UNSIGNED NOT NULL,"
                        " codcli VARCHAR(255) NOT NULL,"
                        " campo VARCHAR(32) NOT NULL,"
                        " antigo VARCHAR(255) NOT NULL,"
                        " novo VARCHAR(255) NOT NULL,"
                        " KEY (execucao)"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_trocas LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_trocas SELECT * FROM peraluz_trocas WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_trocas WHERE 1 = 0")}},
        // Which announcement each reminder reminds of: both by their date and
        // the MD5 of their text, as the reading board tells announcements apart.
        {tabelaDosLembretes,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_lembretes ("
                        " dia DATE NOT NULL,"
                        " chave CHAR(32) NOT NULL,"
                        " dia_original DATE NOT NULL,"
                        " chave_original CHAR(32) NOT NULL,"
                        " criado_em DATETIME NOT NULL,"
                        " PRIMARY KEY (dia, chave),"
                        " KEY (dia_original, chave_original)"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_lembretes LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_lembretes SELECT * FROM peraluz_lembretes WHERE 1 = 0")}},
        // The reading board of the last days, class by class, as the last run
        // left it, and one line for the year and days it was made for.
        {tabelaDoQuadro,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_quadro ("
                        " dia DATE NOT NULL,"
                        " chave CHAR(32) NOT NULL,"
                        " codturma BIGINT NOT NULL,"
                        " texto MEDIUMTEXT NULL,"
                        " hora TIME NULL,"
                        " alunos INT NOT NULL,"
                        " aparelhos INT NOT NULL,"
                        " lidos INT NOT NULL,"
                        " pendentes INT NOT NULL,"
                        " lembretes INT NOT NULL,"
                        " PRIMARY KEY (dia, chave, codturma),"
                        " KEY (codturma)"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_quadro LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_quadro SELECT * FROM peraluz_quadro WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_quadro WHERE 1 = 0")}},
        // Its devices, one line per announcement, student and device.
        {tabelaDasLeiturasDoQuadro,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_quadro_leituras ("
                        " dia DATE NOT NULL,"
                        " chave CHAR(32) NOT NULL,"
                        " codcli VARCHAR(190) NOT NULL,"
                        " imei VARCHAR(190) NOT NULL,"
                        " enviado TINYINT NOT NULL,"
                        " pendentes INT NOT NULL,"
                        " lembretes INT NOT NULL,"
                        " originais INT NOT NULL,"
                        " hora TIME NULL,"
                        " lido DATETIME NULL,"
                        " PRIMARY KEY (dia, chave, codcli, imei)"
                        ") DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_bin"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_quadro_leituras LIMIT 0"),
          gravar("INSERT",
                 "EXPLAIN INSERT INTO peraluz_quadro_leituras SELECT * FROM peraluz_quadro_leituras WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_quadro_leituras WHERE 1 = 0")}},
        // What the rows of each announcement's date and text were when the
        // board was kept: its rows are read again only once these change.
        {tabelaDasFirmasDoQuadro,
         QStringLiteral("CREATE TABLE IF NOT EXISTS peraluz_quadro_firmas ("
                        " dia DATE NOT NULL,"
                        " chave CHAR(32) NOT NULL,"
                        " dono_dia DATE NOT NULL,"
                        " dono_chave CHAR(32) NOT NULL,"
                        " linhas BIGINT NOT NULL,"
                        " firma VARCHAR(100) NOT NULL,"
                        " texto MEDIUMTEXT NULL,"
                        " PRIMARY KEY (dia, chave)"
                        ") DEFAULT CHARSET=utf8mb4"),
         false,
         {{"CREATE"},
          ler("SELECT * FROM peraluz_quadro_firmas LIMIT 0"),
          gravar("INSERT", "EXPLAIN INSERT INTO peraluz_quadro_firmas SELECT * FROM peraluz_quadro_firmas WHERE 1 = 0"),
          apagar("EXPLAIN DELETE FROM peraluz_quadro_firmas WHERE 1 = 0")}},
    };
    // The vector is constant and lives until the program ends, so references and pointers to its
    // entries stay good. Some key columns are 190 characters long: at four bytes each in utf8mb4
    // that is 760 bytes, under the 767 that older InnoDB row formats allow for one indexed column,
    // while 255 characters would take 1020. The two tables with the utf8mb4_bin collation compare
    // keys exactly, so codes that differ only in case are separate rows there.
    return tabelas;
}

} // namespace

// The public way to the list, for callers that go through every table. They get the shared list
// itself, not a copy, and can tell by necessaria which tables the runs cannot do without:
// peraluz_versao, peraluz_trava and peraluz_em_voo.
const std::vector<TabelaDoPrograma>& tabelasDoPrograma()
{
    return todas();
}

// Returns the entry inside the shared list, so the caller may keep the reference. Meant for the
// name constants of the header: an unknown name is an error in the program, not a case to handle,
// hence an exception and not an empty entry.
const TabelaDoPrograma& tabelaDoPrograma(const QString& nome)
{
    // The loop variable has to stay a reference: with a copy, the function would return a
    // reference to something that ends with the loop. A walk from the start is enough for a list
    // this short.
    for (const TabelaDoPrograma& tabela : todas()) {
        // The comparison is exact, case included: peraluz_trava is found, Peraluz_Trava is not.
        // Were a name listed twice, the first entry would win.
        if (tabela.nome == nome)
            return tabela;
    }
    // Reached only when no entry matched. The name goes into the message as UTF-8, so a misspelt
    // one can be read from the exception.
    throw std::out_of_range("not one of the program's tables: " + nome.toStdString());
}

// Takes every right of the entry, the bare ones too, so the text can hold more than --testar
// tries. For peraluz_notas_nuvem it gives "CREATE, SELECT, INSERT, UPDATE, DELETE, DROP", though
// CREATE and DROP have no statement to try them with.
QString privilegiosDe(const TabelaDoPrograma& tabela)
{
    QStringList privilegios;
    // Keeps the order of the entry and does not look for repeats: a privilege listed twice would
    // come out twice. privilegio must not be null; the names are plain ASCII, which is why Latin-1
    // is enough.
    for (const Direito& direito : tabela.direitos)
        privilegios << QLatin1String(direito.privilegio);
    // The separator goes only between names, so an entry with one right gives just that name, and
    // one with no rights an empty text, which would not make a valid GRANT.
    return privilegios.join(QStringLiteral(", "));
}

} // namespace jobs
