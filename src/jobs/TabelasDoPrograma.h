#pragma once

// The program's own state in the school's database, where every run of the
// school finds it, whichever machine or user it runs as: who holds the
// school's lock, and the announcements on their way to the cloud.
//
// The tables are all named peraluz_*, and made by one migration in steps:
// peraluz_versao holds the last step taken. Two programs may start at once,
// so every step can run twice without harm.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace jobs {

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
void criarSeFaltarem(db::Connection& local, const QStringList& tabelas, const QStringList& criacoes);

// The tables' names, for statements elsewhere.
inline const QString tabelaDaTrava = QStringLiteral("peraluz_trava");
inline const QString tabelaEmVoo = QStringLiteral("peraluz_em_voo");
inline const QString tabelaDaNuvemDeAparelhos = QStringLiteral("peraluz_aparelhos_nuvem");
inline const QString tabelaDosAparelhosVistos = QStringLiteral("peraluz_aparelhos_vistos");

} // namespace jobs
