/*
 * Applies random changes to a school's database and its cloud, drawn so that a seed can repeat
 * them, and copies whole databases for the comparison and the backups. Each call of uma() picks
 * one kind of change, carries it out at once and returns the line that the test's report prints.
 * The choices here come from one generator through ate() and umDe(), so the order of the draws and
 * of the rows the lists are read in decides what a seed means. Between calls the object keeps a
 * counter that tells new texts apart, whether the cloud's columns are cut, and whether a backup
 * exists. Restoring uses the same table copy as Copias.
 */
#include "Mudancas.h"

#include "jobs/TabelasDoPrograma.h"

#include <QDate>

#include <vector>

namespace diferencial {

using support::TestDatabases;

namespace {

QString nomeDe(TestDatabases& dbs, bool nuvem)
{
    return nuvem ? dbs.cloudName() : dbs.localName();
}

QStringList linhas(TestDatabases& dbs, bool nuvem, const QString& select)
{
    return nuvem ? dbs.cloudRows(select) : dbs.localRows(select);
}

void executar(TestDatabases& dbs, bool nuvem, const QString& sql)
{
    if (nuvem)
        dbs.cloudStatement(sql);
    else
        dbs.localStatement(sql);
}

// Views are left out, since callers drop, truncate or copy what comes back. The condition goes
// into the SQL as written, and the order by name keeps a draw from this list repeatable.
QStringList tabelas(TestDatabases& dbs, bool nuvem, const QString& condicao = QStringLiteral("true"))
{
    return linhas(dbs, nuvem,
                  QStringLiteral("select table_name from information_schema.tables where table_schema = database()"
                                 " and table_type = 'BASE TABLE' and %1 order by table_name")
                      .arg(condicao));
}

// The backslash makes the underscore a literal one; alone, it would match any character in a like
// pattern.
const QString dasTabelasDoPrograma = QStringLiteral("table_name like 'peraluz\\_%'");

// One table of `origem` into `destino`, as it is: its definition and its rows,
// a column the server computes left to the server.
void copiarTabela(TestDatabases& origem, bool nuvem, TestDatabases& destino, const QString& tabela)
{
    // The statements below run on the destination's connection, so the source is named with its
    // database; this works only while both databases are on one server.
    const QString de = QStringLiteral("`%1`.`%2`").arg(nomeDe(origem, nuvem), tabela);
    // The server refuses explicit values for a generated column, such as the phone key the test
    // adds to half the clouds, and works them out again on insert.
    const QStringList colunas =
        linhas(origem, nuvem,
               QStringLiteral("select concat('`', column_name, '`') from information_schema.columns"
                              " where table_schema = database() and table_name = '%1' and extra not like '%GENERATED%'"
                              " order by ordinal_position")
                   .arg(tabela));
    // Copias::copiar has already emptied the destination, but restauracaoParcial() copies over a
    // table that may still be there, and the create would then fail.
    executar(destino, nuvem, QStringLiteral("drop table if exists `%1`").arg(tabela));
    // "like" brings the indexes and the generated columns along; a table created from a select
    // would lose them.
    executar(destino, nuvem, QStringLiteral("create table `%1` like %2").arg(tabela, de));
    const QString lista = colunas.join(QLatin1Char(','));
    executar(destino, nuvem, QStringLiteral("insert into `%1` (%2) select %2 from %3").arg(tabela, lista, de));
}

} // namespace

// Everything in the destination goes first, even tables the source lacks: after a restore, a table
// made since the backup is gone, as it would be from a real one.
void Copias::copiar(TestDatabases& origem, bool nuvem, TestDatabases& destino)
{
    for (const QString& tabela : tabelas(destino, nuvem))
        executar(destino, nuvem, QStringLiteral("drop table `%1`").arg(tabela));
    for (const QString& tabela : tabelas(origem, nuvem))
        copiarTabela(origem, nuvem, destino, tabela);
}

// Touches the school's side only. Truncating leaves the tables there with no rows; dropping leaves
// the next run without the tables themselves.
void Copias::esvaziarTabelasDoPrograma(TestDatabases& dbs, bool apagar)
{
    for (const QString& tabela : tabelas(dbs, false, dasTabelasDoPrograma))
        dbs.localStatement(QStringLiteral("%1 table `%2`").arg(apagar ? "drop" : "truncate", tabela));
}

// PERALUZ_DIFERENCIAL_SEM lists kinds to leave out, such as "copia,restauracao". Names must match
// exactly, with no space after the comma. Leaving a kind out changes what the same seed draws.
Mudancas::Mudancas(TestDatabases& escola, TestDatabases& backup, unsigned semente, bool estendida)
    : escola_(escola)
    , backup_(backup)
    , sorte_(semente)
    , estendida_(estendida)
    , semEspecies_(qEnvironmentVariable("PERALUZ_DIFERENCIAL_SEM").split(QLatin1Char(','), Qt::SkipEmptyParts))
{
    relogiosCertos();
}

// Every announcement queued here starts with this, and the test finds them by it in both
// databases. It goes unescaped into a like pattern, so it must hold no quote, % or _.
QString Mudancas::marcaDosComunicados()
{
    return QStringLiteral("AVISO DE TESTE ");
}

// A number from 0 to n - 1, so ate(3) == 0 is one chance in three. With n of 1 or less nothing is
// drawn and the generator stays where it was. The standard leaves the distribution's algorithm
// open, so another standard library may give a seed other steps.
int Mudancas::ate(int n)
{
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(sorte_);
}

// An empty list gives an empty string, which nota() and leitura() read as nothing to change.
QString Mudancas::umDe(const QStringList& valores)
{
    return valores.isEmpty() ? QString() : valores[ate(static_cast<int>(valores.size()))];
}

QString Mudancas::codcliQualquer()
{
    return umDe(escola_.localRows(QStringLiteral("select codcli from cadcliente order by codcli")));
}

// Short phones such as "7" are not filtered out, so a student may be given one that must not lead
// to a slot.
QString Mudancas::telefoneDeAparelho()
{
    return umDe(escola_.cloudRows(
        QStringLiteral("select tel from cadaparelho where tel is not null and tel <> '' order by codaparelho")));
}

// "union all" keeps repeats, so a phone that several students share is drawn more often. The
// length test drops NULL along with the short ones.
QString Mudancas::telefoneDeAluno()
{
    return umDe(escola_.localRows(
        QStringLiteral("select t from (select telpai t from cadcliente union all select telmae from cadcliente"
                       " union all select resp_celular from cadcliente) x where length(t) >= 8 order by t")));
}

// Both parts have four digits: draws of 234 and 5000 give "(91) 91234-6000", whose key, the last
// eight digits, is 12346000.
QString Mudancas::telefoneNovo()
{
    return QStringLiteral("(91) 9%1-%2").arg(1000 + ate(9000)).arg(1000 + ate(9000));
}

// Adding, removing or reordering entries in this table changes the steps of every seed, the test's
// saved ones included. With no kind left out there are 26 entries to draw from, or 29 where the
// clocks can move, so "nota" comes twice in 26 or in 29.
QString Mudancas::uma()
{
    using Tipo = QString (Mudancas::*)();
    struct Especie {
        const char* nome;
        Tipo fazer;
    };
    // Drawn alike, so that a kind listed twice comes twice as often.
    static const Especie especies[] = {
        {"nota", &Mudancas::nota},
        {"nota", &Mudancas::nota},
        {"nome", &Mudancas::nome},
        {"matricula", &Mudancas::matricula},
        {"turma", &Mudancas::turma},
        {"disciplina", &Mudancas::disciplina},
        {"telefone", &Mudancas::telefone},
        {"telefone", &Mudancas::telefone},
        {"aparelho-novo", &Mudancas::aparelhoNovo},
        {"aparelho-novo", &Mudancas::aparelhoNovo},
        {"aparelho-editado", &Mudancas::aparelhoEditado},
        {"aparelho-apagado", &Mudancas::aparelhoApagado},
        {"nota-na-nuvem", &Mudancas::notaNaNuvem},
        {"soma-igual", &Mudancas::notasComSomaIgual},
        {"coluna-da-nuvem", &Mudancas::colunaDaNuvem},
        {"comunicado", &Mudancas::comunicado},
        {"comunicado", &Mudancas::comunicado},
        {"leitura", &Mudancas::leitura},
        {"leitura", &Mudancas::leitura},
        {"tabela-do-programa", &Mudancas::tabelaDoPrograma},
        {"copia", &Mudancas::copiaDaEscola},
        {"restauracao", &Mudancas::restauracao},
        {"restauracao-parcial", &Mudancas::restauracaoParcial},
        {"copia", &Mudancas::copiaDaEscola},
        {"restauracao", &Mudancas::restauracao},
        {"restauracao-parcial", &Mudancas::restauracaoParcial},
        {"relogio", &Mudancas::relogio},
        {"relogio", &Mudancas::relogio},
        {"relogio", &Mudancas::relogio},
    };
    // Filtered before the draw, not drawn again after a miss: each call makes one draw here,
    // whatever is left out.
    std::vector<const Especie*> sorteaveis;
    for (const Especie& especie : especies) {
        const QLatin1String nome(especie.nome);
        if (!semEspecies_.contains(nome) && (nome != QLatin1String("relogio") || temRelogios()))
            sorteaveis.push_back(&especie);
    }
    if (sorteaveis.empty())
        return QStringLiteral("nenhuma mudança");
    return (this->*sorteaveis[ate(static_cast<int>(sorteaveis.size()))]->fazer)();
}

QString Mudancas::nota()
{
    const QString codnota = umDe(escola_.localRows(QStringLiteral("select codnota from notas order by codnota")));
    if (codnota.isEmpty())
        return QStringLiteral("nenhuma nota a mudar");
    const QString coluna = umDe({QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("media")});
    // One time in five the grade is cleared. Otherwise the decimals are not padded: draws of 7 and
    // 5 give 7.5, and the highest value is 10.99.
    const QString valor = ate(5) == 0 ? QStringLiteral("NULL") : QStringLiteral("%1.%2").arg(ate(11)).arg(ate(100));
    escola_.localStatement(QStringLiteral("update notas set %1 = %2 where codnota = %3").arg(coluna, valor, codnota));
    return QStringLiteral("escola: nota %1, %2 = %3").arg(codnota, coluna, valor);
}

QString Mudancas::nome()
{
    const QString codcli = codcliQualquer();
    // Accents and an apostrophe are among the names on purpose of the draw; the counter makes each
    // new name differ from the one before.
    const QString nome = umDe({QStringLiteral("ANA"), QStringLiteral("JOÃO"), QStringLiteral("CÉLIA"),
                               QStringLiteral("D'ÁVILA")})
                       + QStringLiteral(" NOVA %1").arg(++contador_);
    // Only the SQL gets the doubled apostrophe: replace() changes the string in place, so it works
    // on a copy and the report keeps the name as it is.
    escola_.localStatement(QStringLiteral("update cadcliente set cliente = '%1' where codcli = %2")
                               .arg(QString(nome).replace(QLatin1Char('\''), QStringLiteral("''")), codcli));
    return QStringLiteral("escola: aluno %1 passa a se chamar %2").arg(codcli, nome);
}

QString Mudancas::matricula()
{
    const QString ano = QString::number(QDate::currentDate().year());
    // One time in three an enrolment goes, while the student and the grades stay in their tables.
    if (ate(3) == 0) {
        const QString codmatricula = umDe(
            escola_.localRows(QStringLiteral("select codmatricula from cadmatricula order by codmatricula")));
        escola_.localStatement(QStringLiteral("delete from cadmatricula where codmatricula = %1").arg(codmatricula));
        return QStringLiteral("escola: matrícula %1 desfeita").arg(codmatricula);
    }
    const int codcli =
        escola_.localRows(QStringLiteral("select ifnull(max(codcli), 0) + 1 from cadcliente")).value(0).toInt();
    const QString turma = umDe(escola_.localRows(
        QStringLiteral("select codturmas from cadturmas where codperiodoletivo = %1 order by 1").arg(ano)));
    // Two times in three the mother's phone is that of a device already in the cloud, so the new
    // student can claim a slot without any change to the devices.
    const QString telefone = ate(3) == 0 ? telefoneNovo() : telefoneDeAparelho();
    escola_.localStatement(QStringLiteral("insert into cadcliente (codcli, cliente, Mae, telmae) values"
                                          " (%1, 'ALUNO NOVO %1', 'MÃE NOVA %1', '%2')")
                               .arg(codcli)
                               .arg(telefone));
    escola_.localStatement(
        QStringLiteral("insert into cadmatricula (codcli, periodoletivo, codturma) values (%1, %2, %3)")
            .arg(QString::number(codcli), ano, turma));
    // One grade row for each subject, so the new student has grades to send at the next run.
    escola_.localStatement(QStringLiteral("insert into notas (codcli, coddisciplina, codturma, codperiodo, m1)"
                                          " select %1, coddisciplina, %3, %2, 6.5 from caddisciplina")
                               .arg(QString::number(codcli), ano, turma));
    return QStringLiteral("escola: aluno %1 matriculado na turma %2, telefone da mãe %3")
        .arg(codcli)
        .arg(turma, telefone);
}

QString Mudancas::turma()
{
    const QString codturma = umDe(escola_.localRows(QStringLiteral("select codturmas from cadturmas order by 1")));
    // Cutting to 40 letters before adding the number keeps the name bounded however often it is
    // renamed: "5A" becomes "5A 7", then "5A 7 9".
    escola_.localStatement(QStringLiteral("update cadturmas set turma = concat(left(turma, 40), ' %1')"
                                          " where codturmas = %2")
                               .arg(++contador_)
                               .arg(codturma));
    return QStringLiteral("escola: turma %1 renomeada").arg(codturma);
}

QString Mudancas::disciplina()
{
    const QString cod = umDe(escola_.localRows(QStringLiteral("select coddisciplina from caddisciplina order by 1")));
    escola_.localStatement(QStringLiteral("update caddisciplina set disciplina = concat(left(disciplina, 60), ' %1')"
                                          " where coddisciplina = %2")
                               .arg(++contador_)
                               .arg(cod));
    return QStringLiteral("escola: disciplina %1 renomeada").arg(cod);
}

QString Mudancas::telefone()
{
    const QString codcli = codcliQualquer();
    const QString coluna = umDe({QStringLiteral("telpai"), QStringLiteral("telmae"), QStringLiteral("resp_celular"),
                                 QStringLiteral("telemppai")});
    // Three times in four the phone is a device's, so it may now belong to several students; the
    // tie rules give the slot to the lowest codcli enrolled in the year.
    const QString telefone = ate(4) == 0 ? telefoneNovo() : telefoneDeAparelho();
    escola_.localStatement(
        QStringLiteral("update cadcliente set %1 = '%2' where codcli = %3").arg(coluna, telefone, codcli));
    return QStringLiteral("escola: aluno %1, %2 corrigido para %3").arg(codcli, coluna, telefone);
}

QString Mudancas::aparelhoNovo()
{
    // Half the devices get a student's phone, a fifth a short, empty or all-zero one that
    // chavesCurtas() expects to fill no slot, and the rest a new one.
    const int tipo = ate(10);
    QString telefone;
    if (tipo < 5)
        telefone = telefoneDeAluno();
    else if (tipo < 7)
        telefone = umDe({QStringLiteral("7"), QStringLiteral("0000-0000"), QString(), QStringLiteral("1234")});
    else
        telefone = telefoneNovo();
    // The counter, padded to four digits, keeps the IMEIs apart: a draw of 134567 with the counter
    // at 12 gives 352345670012.
    const QString imei = QStringLiteral("35%1%2").arg(100000 + ate(900000)).arg(++contador_, 4, 10, QLatin1Char('0'));
    escola_.cloudStatement(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('%1', '%2', '%3')")
                               .arg(imei, telefone, QStringLiteral("RESPONSÁVEL %1").arg(contador_)));
    return QStringLiteral("nuvem: aparelho %1 cadastrado com o telefone '%2'").arg(imei, telefone);
}

QString Mudancas::aparelhoEditado()
{
    const QString cod = umDe(escola_.cloudRows(QStringLiteral("select codaparelho from cadaparelho order by 1")));
    if (ate(2) == 0) {
        const QString telefone = telefoneDeAluno();
        escola_.cloudStatement(
            QStringLiteral("update cadaparelho set tel = '%1' where codaparelho = %2").arg(telefone, cod));
        return QStringLiteral("nuvem: aparelho %1 com o telefone corrigido para %2").arg(cod, telefone);
    }
    escola_.cloudStatement(
        QStringLiteral("update cadaparelho set imei = concat('86', imei) where codaparelho = %1").arg(cod));
    return QStringLiteral("nuvem: aparelho %1 com outro IMEI").arg(cod);
}

QString Mudancas::aparelhoApagado()
{
    const QString cod = umDe(escola_.cloudRows(QStringLiteral("select codaparelho from cadaparelho order by 1")));
    escola_.cloudStatement(QStringLiteral("delete from cadaparelho where codaparelho = %1").arg(cod));
    return QStringLiteral("nuvem: aparelho %1 apagado").arg(cod);
}

QString Mudancas::notaNaNuvem()
{
    const QString cnpj =
        escola_.localRows(QStringLiteral("select regexp_replace(cnpj, '[^0-9]', '') from cadempresa")).value(0);
    const QString id = umDe(
        escola_.cloudRows(QStringLiteral("select id from notas where cnpj = '%1' order by id").arg(cnpj)));
    if (id.isEmpty())
        return QStringLiteral("nuvem: nenhuma nota da escola");
    switch (ate(3)) {
    case 0:
        escola_.cloudStatement(QStringLiteral("delete from notas where id = %1").arg(id));
        return QStringLiteral("nuvem: nota %1 apagada por fora").arg(id);
    case 1:
        escola_.cloudStatement(QStringLiteral("update notas set m1 = ifnull(m1, 0) + 1 where id = %1").arg(id));
        return QStringLiteral("nuvem: nota %1 alterada por fora").arg(id);
    default:
        escola_.cloudStatement(QStringLiteral("insert into notas (fantasia, cnpj, codcli, cliente, disciplina, m1)"
                                              " select fantasia, cnpj, codcli, cliente, disciplina, m1 from notas"
                                              " where id = %1")
                                   .arg(id));
        return QStringLiteral("nuvem: cópia da nota %1 acrescentada por fora").arg(id);
    }
}

// The cloud's grade table made short, then mended: m1 keeps one decimal
// place (7.25 stored as 7.3), and the table, now without transactions, keeps
// only twelve letters of a name (cut with a warning where a statement does
// not start with it); then both columns as they were.
QString Mudancas::colunaDaNuvem()
{
    colunaCortada_ = !colunaCortada_;
    if (colunaCortada_) {
        escola_.cloudStatement(QStringLiteral("set session sql_mode = ''"));
        escola_.cloudStatement(
            QStringLiteral("alter table notas engine = MyISAM, modify m1 decimal(5,1), modify cliente varchar(12)"));
        escola_.cloudStatement(QStringLiteral("set session sql_mode = default"));
        return QStringLiteral("nuvem: notas sem transações, m1 com uma casa só e cliente com 12 letras");
    }
    escola_.cloudStatement(QStringLiteral("alter table notas modify m1 decimal(5,2), modify cliente varchar(100)"));
    return QStringLiteral("nuvem: colunas m1 e cliente corrigidas");
}

QString Mudancas::comunicado()
{
    const QString codcli = codcliQualquer();
    const QString texto = marcaDosComunicados() + QString::number(++contador_);
    escola_.localStatement(
        QStringLiteral("insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj,"
                       " Enviado, envioImediato) select '%1', current_date, '08:00:00', 'S', codcli,"
                       " coalesce(IMEIPai, IMEIMae, IMEIResponsavel, ''), (select cnpj from cadempresa limit 1), 'N',"
                       " 'S' from cadcliente where codcli = %2")
            .arg(texto, codcli));
    return QStringLiteral("escola: comunicado '%1' para o aluno %2").arg(texto, codcli);
}

QString Mudancas::leitura()
{
    const QString id = umDe(
        escola_.cloudRows(QStringLiteral("select id from cadcomunicado where DtLido is null order by id")));
    if (id.isEmpty())
        return QStringLiteral("nuvem: nenhum comunicado por ler");
    const int dias = ate(7);
    escola_.cloudStatement(QStringLiteral("update cadcomunicado set DtLido = current_date - interval %1 day,"
                                          " HrLido = '10:%2:00' where id = %3")
                               .arg(dias)
                               .arg(10 + ate(50))
                               .arg(id));
    return QStringLiteral("nuvem: comunicado %1 lido com a data de %2 dia(s) atrás").arg(id).arg(dias);
}

QString Mudancas::tabelaDoPrograma()
{
    const QString tabela = umDe(tabelas(escola_, false, dasTabelasDoPrograma));
    if (tabela.isEmpty())
        return QStringLiteral("escola: nenhuma tabela do programa");
    // A table that the numbered steps made is dropped only in the extended
    // run: the steps taken are not taken again while peraluz_versao says so.
    bool daMigracao = false;
    for (const jobs::TabelaDoPrograma& t : jobs::tabelasDoPrograma())
        daMigracao = daMigracao || (t.nome == tabela && t.necessaria && t.nome != jobs::tabelaDaVersao);
    const bool apagar = ate(2) == 0 && (estendida_ || !daMigracao);
    escola_.localStatement(QStringLiteral("%1 table `%2`").arg(apagar ? "drop" : "truncate", tabela));
    return QStringLiteral("escola: tabela %1 %2").arg(tabela, apagar ? "apagada" : "esvaziada");
}

QString Mudancas::copiaDaEscola()
{
    Copias::copiar(escola_, false, backup_);
    temCopia_ = true;
    return QStringLiteral("escola: cópia de segurança tirada");
}

QString Mudancas::restauracao()
{
    if (!temCopia_)
        return copiaDaEscola();
    Copias::copiar(backup_, false, escola_);
    return QStringLiteral("escola: banco restaurado da cópia de segurança");
}

QString Mudancas::restauracaoParcial()
{
    if (!temCopia_)
        return copiaDaEscola();
    const QString tabela = umDe(tabelas(backup_, false, dasTabelasDoPrograma));
    if (tabela.isEmpty())
        return QStringLiteral("escola: a cópia não tem tabelas do programa");
    copiarTabela(backup_, false, escola_, tabela);
    return QStringLiteral("escola: só a tabela %1 restaurada da cópia de segurança").arg(tabela);
}

} // namespace diferencial
