#pragma once

// The program's own state in the school's database, where every run of the
// school finds it, whichever machine or user it runs as: who holds the
// school's lock, the announcements on their way to the cloud, the runs'
// record and what the jobs remember from one run to the next.
//
// The tables are all named peraluz_*. Those no job runs without are made by
// one migration in steps: peraluz_versao holds the last step taken. Two
// programs may start at once, so every step can run twice without harm.

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

namespace jobs {

// The tables' names, for statements elsewhere.
inline const QString tabelaDaVersao = QStringLiteral("peraluz_versao");
inline const QString tabelaDaTrava = QStringLiteral("peraluz_trava");
inline const QString tabelaEmVoo = QStringLiteral("peraluz_em_voo");
inline const QString tabelaDasExecucoes = QStringLiteral("peraluz_execucoes");
inline const QString tabelaDaNuvemDeAparelhos = QStringLiteral("peraluz_aparelhos_nuvem");
inline const QString tabelaDosAparelhosVistos = QStringLiteral("peraluz_aparelhos_vistos");
inline const QString tabelaDasChavesDaEscola = QStringLiteral("peraluz_aparelhos_chaves");
inline const QString tabelaDaPublicacao = QStringLiteral("peraluz_notas_nuvem");
inline const QString tabelaDosAlunosPublicados = QStringLiteral("peraluz_notas_alunos");
inline const QString tabelaDasLeituras = QStringLiteral("peraluz_leituras");
inline const QString tabelaDasTrocas = QStringLiteral("peraluz_trocas");
inline const QString tabelaDosLembretes = QStringLiteral("peraluz_lembretes");
inline const QString tabelaDoQuadro = QStringLiteral("peraluz_quadro");
inline const QString tabelaDasLeiturasDoQuadro = QStringLiteral("peraluz_quadro_leituras");
inline const QString tabelaDasFirmasDoQuadro = QStringLiteral("peraluz_quadro_firmas");

// One right the school's user needs on one of the tables. `acao` says what
// it lets the jobs do, as --testar tells it, and `comando` is a statement the
// server refuses exactly when it would refuse the jobs', without changing
// anything; a right --testar does not ask for on its own has neither.
struct Direito {
    const char* privilegio; // as GRANT names it
    const char* acao = nullptr;
    const char* comando = nullptr;
};

// Every table of the program, in one place: what makes it, whether the runs
// need it, and the rights the school's user needs on it. The migration, the
// jobs that make their tables where missing, --testar, docs/CONFIGURACAO.md's list
// of rights and the package's check take them from here (tests/jobs compares
// the last two with it).
struct TabelaDoPrograma {
    QString nome;
    // Makes the table where it is missing; any number of times.
    QString criacao;
    // Made by the numbered steps, and no job runs without it. The others are
    // made where missing, and a run goes on without them at a cost.
    bool necessaria = false;
    std::vector<Direito> direitos; // in the order GRANT lists them
};

// In the order docs/CONFIGURACAO.md lists them.
const std::vector<TabelaDoPrograma>& tabelasDoPrograma();
// One of them, by name; raises std::out_of_range for a name not among them.
const TabelaDoPrograma& tabelaDoPrograma(const QString& nome);
// The rights as a GRANT lists them: "CREATE, SELECT, INSERT".
QString privilegiosDe(const TabelaDoPrograma& tabela);

// The migration's last step: the version of the tables this program needs.
int versaoDasTabelas();

// Takes every step the school's database has not taken yet. Raises db::Error
// when the server refuses one (a user without CREATE on the database).
void prepararTabelas(db::Connection& local);

// Tables the runs go on without (a shortcut, a memory), made where missing
// rather than by a step, so that an upgrade never stops a school that grants
// rights table by table. They are looked for first: a user may write them
// without the right to create them, once someone else has. Raises db::Error
// when they are neither there nor can be made, and when the session is lost.
void criarSeFaltarem(db::Connection& local, const QStringList& tabelas);

} // namespace jobs
