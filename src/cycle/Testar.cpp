/*
 * Tries, against the real servers, what a run would need, and prints one line for each finding.
 * testarConexoes() loads the settings, connects to the local database and then to the cloud, and
 * hands each connection to the same Teste object, whose count of problems decides between exit
 * codes 0 and 1. Teste sends the probe statements from the lists of Direito: the fixed ones here
 * and those built from the registry in jobs. A refusal counts as a problem when a run needs the
 * right, and is only a warning when a run can go on without it.
 */
#include "cycle/Testar.h"

#include "cycle/HistoricoNoConsole.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Historico.h"
#include "jobs/TabelasDoPrograma.h"
#include "program/Console.h"
#include "program/Dialogs.h"
#include "program/Environment.h"
#include "program/Settings.h"

#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace cycle {

namespace {

// One thing a job does to a table, and a statement that the server refuses
// exactly when it would refuse the job's, without changing anything.
struct Direito {
    // A QString because the names of the program's own tables come from the registry at run time.
    // The two pointers below are not owned: the texts they point to must outlive the list.
    QString tabela;
    const char* acao;
    const char* comando;
};

// Printed and tried in this order. The writes match no row (WHERE 1 = 0) and are only explained;
// the updates set columns to themselves, so naming them also shows when one of them does not
// exist.
const Direito direitosLocais[] = {
    {"cadempresa", "ler a escola", "SELECT * FROM cadempresa LIMIT 0"},
    {"cadparametos", "ler as datas das notas", "SELECT * FROM cadparametos LIMIT 0"},
    {"cadturmas", "ler as turmas", "SELECT * FROM cadturmas LIMIT 0"},
    {"caddisciplina", "ler as disciplinas", "SELECT * FROM caddisciplina LIMIT 0"},
    {"cadmatricula", "ler as matrículas", "SELECT * FROM cadmatricula LIMIT 0"},
    {"notas", "ler as notas", "SELECT * FROM notas LIMIT 0"},
    {"cadcliente", "ler os alunos", "SELECT * FROM cadcliente LIMIT 0"},
    {"cadcliente", "gravar os IMEIs",
     "EXPLAIN UPDATE cadcliente SET IMEIPai = IMEIPai, IMEIMae = IMEIMae, IMEIResponsavel = IMEIResponsavel WHERE 1 = 0"},
    {"cadcomunicado", "ler os comunicados", "SELECT * FROM cadcomunicado LIMIT 0"},
    {"cadcomunicado", "guardar comunicados",
     "EXPLAIN INSERT INTO cadcomunicado SELECT * FROM cadcomunicado WHERE 1 = 0"},
    {"cadcomunicado", "marcar os enviados e gravar as datas de leitura",
     "EXPLAIN UPDATE cadcomunicado SET Enviado = Enviado, DtLido = DtLido, HrLido = HrLido WHERE 1 = 0"},
};

// The program's own tables, once they exist: the rights the registry of
// them gives, in its order.
std::vector<Direito> direitosDe(const QStringList& tabelas)
{
    // Keeps the order of `tabelas` and, within each table, that of its rights.
    std::vector<Direito> direitos;
    for (const QString& nome : tabelas) {
        const jobs::TabelaDoPrograma& tabela = jobs::tabelaDoPrograma(nome);
        for (const jobs::Direito& direito : tabela.direitos) {
            // A right without a statement has nothing to send, so it is left out of the list.
            if (direito.comando)
                direitos.push_back({tabela.nome, direito.acao, direito.comando});
        }
    }
    return direitos;
}

// Those no job runs without.
std::vector<Direito> direitosDoPrograma()
{
    // Only the names are gathered here; direitosDe() looks each one up again to turn it into
    // statements.
    QStringList necessarias;
    for (const jobs::TabelaDoPrograma& tabela : jobs::tabelasDoPrograma()) {
        if (tabela.necessaria)
            necessarias << tabela.nome;
    }
    return direitosDe(necessarias);
}

// Some tables are here and in the local list too, because each server has its own grants and a
// right on one says nothing of the other.
const Direito direitosNaNuvem[] = {
    {"cadaparelho", "ler os aparelhos", "SELECT * FROM cadaparelho LIMIT 0"},
    {"cadaparelho", "excluir aparelhos (Ctrl+Delete)", "EXPLAIN DELETE FROM cadaparelho WHERE 1 = 0"},
    {"cadcomunicado", "ler os comunicados", "SELECT * FROM cadcomunicado LIMIT 0"},
    {"cadcomunicado", "enviar comunicados",
     "EXPLAIN INSERT INTO cadcomunicado SELECT * FROM cadcomunicado WHERE 1 = 0"},
    {"notas", "ler as notas", "SELECT * FROM notas LIMIT 0"},
    {"notas", "publicar as notas", "EXPLAIN INSERT INTO notas SELECT * FROM notas WHERE 1 = 0"},
    {"notas", "apagar as notas da escola", "EXPLAIN DELETE FROM notas WHERE 1 = 0"},
};

void diga(const QString& texto)
{
    // No priority is given, unlike in problema() and atencao(): these lines are plain information.
    program::printLines(stdout, texto);
}

// Carries the count of problems through the whole test. Its methods report a db::Error and go on,
// so that one run of the test shows as many findings as it can instead of stopping at the first.
class Teste {
public:
    // Raised by problema() alone; testarConexoes() reads it at the end, and anything above zero
    // makes the exit code 1.
    int problemas = 0;

    void ok(const QString& oQue) { diga(QStringLiteral("  ") + oQue + QStringLiteral(": ok")); }
    void problema(const QString& oQue, const QString& porque)
    {
        ++problemas;
        program::printLines(stdout, QStringLiteral("  ") + oQue + QStringLiteral(": PROBLEMA: ") + porque,
                            program::Priority::Error);
    }

    void atencao(const QString& oQue, const QString& porque)
    {
        // The count is left as it was, so a test with warnings alone still ends with code 0.
        program::printLines(stdout, QStringLiteral("  ") + oQue + QStringLiteral(": atenção: ") + porque,
                            program::Priority::Warning);
    }

    // Each statement in turn: whether the server takes it. What a run can
    // do without is only told.
    template <typename Lista>
    void direitos(db::Connection& conexao, const Lista& lista, const QString& semEles = QString())
    {
        // An empty `semEles` marks the rights as required. Otherwise it holds what a run loses
        // without them, and is put in parentheses after the server's message.
        const bool necessarios = semEles.isEmpty();
        for (const Direito& direito : lista) {
            const QString oQue = QStringLiteral("%1: %2").arg(direito.tabela, QString::fromUtf8(direito.acao));
            try {
                // The rows are not looked at: the statement counts as allowed when query() does
                // not throw. The try is inside the loop so that a refusal does not hide the rights
                // after it.
                conexao.query(QString::fromLatin1(direito.comando));
                ok(oQue);
            } catch (const db::Error& erro) {
                if (necessarios)
                    problema(oQue, erro.message());
                else
                    atencao(oQue, erro.message() + QStringLiteral(" (") + semEles + QLatin1Char(')'));
            }
        }
    }

    // Whether the session's user holds `privilegio` on the table (or on its
    // database, or on all), as the grants tables show them. Rights given
    // through a role are not seen there.
    static bool concedido(db::Connection& conexao, const QString& privilegio, const QString& tabela)
    {
        // The grants tables write the user as 'user'@'host', quotes included, while CURRENT_USER()
        // gives user@host. For escola@% this builds 'escola'@'%'. It is an SQL expression for the
        // server to work out, so it goes into the query as it is, not as a literal.
        const QString quem = QStringLiteral(
            "CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')");
        // The three levels at which a right can be given: all databases, this database, this
        // table. A grant on a database may be a pattern, so TABLE_SCHEMA stands on the right of
        // LIKE: with escola% granted, the database escola1 matches. The table level compares names
        // exactly.
        const QString sql =
            QStringLiteral(
                "SELECT COUNT(*) FROM ("
                " SELECT 1 FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = %1 AND PRIVILEGE_TYPE = %2"
                " UNION ALL SELECT 1 FROM information_schema.SCHEMA_PRIVILEGES"
                "  WHERE GRANTEE = %1 AND PRIVILEGE_TYPE = %2 AND DATABASE() LIKE TABLE_SCHEMA"
                " UNION ALL SELECT 1 FROM information_schema.TABLE_PRIVILEGES"
                "  WHERE GRANTEE = %1 AND PRIVILEGE_TYPE = %2 AND TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %3) p")
                .arg(quem, conexao.literal(privilegio), conexao.literal(tabela));
        const db::ResultSet resposta = conexao.query(sql);
        // The count adds up the levels, so a right given on both the database and the table yields
        // 2; above zero is enough.
        return resposta.rowCount() == 1 && resposta.value(0, 0).value_or(QByteArrayView()).toByteArray().toInt() > 0;
    }

    // Needs a connection already open. An error here is counted as a problem and does not stop the
    // caller's other checks.
    void servidor(db::Connection& conexao)
    {
        try {
            const db::ResultSet versao = conexao.query(QStringLiteral("SELECT VERSION()"));
            const db::ResultSet cifra = conexao.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
            const db::ResultSet tls = conexao.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_version'"));
            // SHOW STATUS answers with the name in column 0 and the value in column 1, while
            // VERSION() is alone in column 0. An answer without rows reads as empty text.
            const auto valor = [](const db::ResultSet& r, std::size_t coluna) {
                return r.rowCount() > 0 ? QString::fromUtf8(r.value(0, coluna).value_or(QByteArrayView()).toByteArray())
                                        : QString();
            };
            diga(QStringLiteral("  servidor: %1").arg(valor(versao, 0)));
            const db::ConnectionSettings& s = conexao.settings();
            // The server leaves Ssl_cipher empty when the session is not encrypted. This is told
            // as a fact and not counted as a problem.
            if (valor(cifra, 1).isEmpty()) {
                diga(QStringLiteral("  conexão sem criptografia"));
                return;
            }
            // Taken from the settings of this connection, not from the server's answer; with both
            // set, the two phrases are joined by a comma.
            QStringList conferido;
            if (s.tlsVerify)
                conferido << QStringLiteral("certificado conferido com as autoridades e o nome do servidor");
            if (!s.tlsFingerprint.isEmpty())
                conferido << QStringLiteral("impressão digital do certificado conferida");
            diga(QStringLiteral("  conexão criptografada: %1, %2; %3")
                     .arg(valor(tls, 1), valor(cifra, 1), conferido.join(QStringLiteral(", "))));
        } catch (const db::Error& erro) {
            problema(QStringLiteral("servidor"), erro.message());
        }
    }

    // Goes from the server to the school's own tables, then to the two columns and the tables that
    // the first run may still have to add, and last to the tables it can do without.
    void local(db::Connection& conexao)
    {
        servidor(conexao);
        try {
            const db::ResultSet escola = conexao.query(QStringLiteral("SELECT fantasia, cnpj FROM cadempresa LIMIT 1"));
            // Reads row 0, so it may be called only after rowCount() has shown that there is one.
            const auto texto = [&](std::size_t coluna) {
                return QString::fromUtf8(escola.value(0, coluna).value_or(QByteArrayView()).toByteArray());
            };
            if (escola.rowCount() == 0)
                diga(
                    QStringLiteral("  escola: a tabela cadempresa está vazia (sem CNPJ, as notas não são publicadas)"));
            else
                diga(QStringLiteral("  escola: %1, CNPJ %2").arg(texto(0), texto(1)));
        } catch (const db::Error&) {
            // Told with the table's rights below.
        }
        // No third argument: each refusal here is a problem.
        direitos(conexao, direitosLocais);

        const QString colunas = QStringLiteral("cadcomunicado: as colunas dtParaEnvio e envioImediato");
        try {
            // LIMIT 0 still makes the server resolve both names, so a missing column is refused
            // even when the table is empty.
            conexao.query(QStringLiteral("SELECT dtParaEnvio, envioImediato FROM cadcomunicado LIMIT 0"));
            diga(QStringLiteral("  ") + colunas + QStringLiteral(": já existem"));
        } catch (const db::Error& erro) {
            // 1054 is the server's error for an unknown column. Only that one leads to the
            // question of ALTER; any other refusal says nothing about whether the columns exist,
            // and is told as it came.
            if (erro.code() != 1054)
                problema(colunas, erro.message());
            else if (concedido(conexao, QStringLiteral("ALTER"), QStringLiteral("cadcomunicado")))
                diga(QStringLiteral("  ") + colunas + QStringLiteral(": faltam, e a primeira execução as acrescenta"));
            else
                problema(colunas,
                         QStringLiteral("faltam, e o usuário não tem ALTER em cadcomunicado para acrescentá-las"));
        }

        try {
            // The version table answers for the whole group: if it exists, the rights on the
            // required tables are tried one by one.
            conexao.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(jobs::tabelaDaVersao));
            // direitos() handles the refusals of its own statements, so the catch below is about
            // the probe above.
            direitos(conexao, direitosDoPrograma());
        } catch (const db::Error& erro) {
            const QString tabelas = QStringLiteral("tabelas peraluz_versao, peraluz_trava e peraluz_em_voo");
            // 1146 is the missing table. It is not a problem in itself: with CREATE granted the
            // first run makes the tables, and only without it is the count raised.
            if (erro.code() != 1146)
                problema(tabelas, erro.message());
            else if (concedido(conexao, QStringLiteral("CREATE"), jobs::tabelaDaVersao))
                diga(QStringLiteral("  ") + tabelas
                     + QStringLiteral(": ainda não existem, e a primeira execução as cria"));
            else
                problema(tabelas, QStringLiteral("não existem, e o usuário não tem CREATE no banco para criá-las"));
        }
        historico(conexao);
    }

    // Each call names the table to probe, the label to print, what a run loses without the group,
    // and the rights to try on it. Nothing here raises the count of problems.
    void historico(db::Connection& conexao)
    {
        opcional(conexao, jobs::tabelaDasExecucoes,
                 QStringLiteral("tabela peraluz_execucoes (o histórico das execuções)"),
                 QStringLiteral("as execuções não ficam no histórico"), direitosDe({jobs::tabelaDasExecucoes}));
        opcional(conexao, jobs::tabelaDaNuvemDeAparelhos,
                 QStringLiteral("tabelas peraluz_aparelhos_nuvem e peraluz_aparelhos_vistos (a última leitura da lista"
                                " de aparelhos)"),
                 QStringLiteral("cada execução lê a lista inteira de aparelhos"),
                 direitosDe(
                     {jobs::tabelaDaNuvemDeAparelhos, jobs::tabelaDosAparelhosVistos, jobs::tabelaDasChavesDaEscola}));
        opcional(conexao, jobs::tabelaDaPublicacao,
                 QStringLiteral("tabelas peraluz_notas_nuvem e peraluz_notas_alunos (a última publicação das notas)"),
                 QStringLiteral("toda publicação envia todas as notas"),
                 direitosDe({jobs::tabelaDaPublicacao, jobs::tabelaDosAlunosPublicados}));
        opcional(conexao, jobs::tabelaDasLeituras,
                 QStringLiteral("tabela peraluz_leituras (o dia em que as leituras foram pedidas à nuvem)"),
                 QStringLiteral("cada execução pede à nuvem as leituras dos últimos 30 dias"),
                 direitosDe({jobs::tabelaDasLeituras}));
        diga(QStringLiteral("  ") + ultimaExecucao(conexao));
    }

    // Tables a run goes on without, at a cost told with what is missing.
    void opcional(db::Connection& conexao, const QString& primeira, const QString& tabelas, const QString& semElas,
                  const std::vector<Direito>& lista)
    {
        // The verbs agree with the label's first word: "tabelas peraluz_..." gives "ainda não
        // existem", "tabela peraluz_..." gives "ainda não existe". A new label must therefore
        // begin with one of the two.
        const bool plural = tabelas.startsWith(QLatin1String("tabelas"));
        try {
            conexao.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(primeira));
            // Passing `semElas` on is what turns a refused right into a warning.
            direitos(conexao, lista, semElas);
        } catch (const db::Error& erro) {
            // The same three outcomes as for the required tables, but another error or a missing
            // CREATE ends in atencao(), together with the cost.
            if (erro.code() != 1146)
                atencao(tabelas, erro.message() + QStringLiteral(" (") + semElas + QLatin1Char(')'));
            else if (concedido(conexao, QStringLiteral("CREATE"), primeira))
                diga(QStringLiteral("  ") + tabelas
                     + (plural ? QStringLiteral(": ainda não existem, e a primeira execução as cria")
                               : QStringLiteral(": ainda não existe, e a primeira execução a cria")));
            else
                atencao(tabelas, (plural ? QStringLiteral("não existem, e o usuário não tem CREATE para criá-las: ")
                                         : QStringLiteral("não existe, e o usuário não tem CREATE para criá-la: "))
                                     + semElas);
        }
    }
};

// What to do when the cloud's TLS is refused: its certificate is the usual
// cause, and the fingerprint is how to take one the system does not know.
QString dicaDeTls()
{
    return QStringLiteral(
        "  Se a nuvem usa um certificado próprio (autoassinado), peça a quem a administra a impressão digital\n"
        "  SHA-1 dele (openssl x509 -noout -fingerprint -sha1 -in server-cert.pem) e escreva em [cloud]:\n"
        "  tlsFingerprint=AB:CD:... e tlsVerify=não. Para uma autoridade certificadora própria, tlsCa=arquivo.\n"
        "  Se a nuvem não oferece TLS, tls=não (a conexão vai aberta). Veja \"Conexão criptografada com a\n"
        "  nuvem\" no README.");
}

} // namespace

// The two databases are not treated alike: a local connection that fails ends the test at once
// with 4, and the cloud is not tried, while a failed cloud connection is counted as a problem and
// ends in 1.
int testarConexoes()
{
    program::ConsoleDialogs dialogs;
    std::optional<program::Environment> environment = program::Environment::ofThisProgram(dialogs);
    if (!environment)
        return 5;
    // A reference into `environment`, which must stay alive until the end of the function.
    const program::Settings& settings = environment->settings;
    program::LocalTarget escola;
    try {
        // Failures here arrive as std::exception, not db::Error: no database has been contacted
        // yet.
        escola = program::localTarget(*environment);
    } catch (const std::exception& erro) {
        dialogs.error(QString(), QString::fromUtf8(erro.what()));
        return 5;
    }
    diga(QStringLiteral("Configuração: %1")
             .arg(settings.source.isEmpty() ? QStringLiteral("valores padrão (nenhum peraluz.ini encontrado)")
                                            : settings.source));

    // Shown as warnings and not counted, unlike the places below.
    for (const QString& aviso : escola.warnings)
        program::printLines(stdout, QStringLiteral("Atenção: ") + aviso, program::Priority::Warning);

    Teste teste;
    // Each place returned counts as a problem, so the exit code is 1 even if both databases then
    // accept everything.
    for (const QString& lugar : program::untrustedPlaces(environment->places, escola.files))
        teste.problema(QStringLiteral("permissões"), lugar);
    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    // Must come before either connection is opened, since it gives them their settings.
    program::configureConnections(local, nuvem, *environment);

    // Each arg() call fills the lowest numbers still free: the first takes %1 and %2, the port
    // takes %3, and the last takes %4 to %7. %4 appears twice because the port and the user come
    // from the same settings source.
    diga(QStringLiteral("Banco local: servidor %1 (%2), porta %3 (%4), banco %5 (%6), usuário %7 (%4)")
             .arg(escola.server, escola.serverFrom)
             .arg(settings.local.port)
             .arg(escola.settingsFrom, escola.database, escola.databaseFrom, settings.local.user));
    QString falha;
    if (!program::connectLocal(local, *environment, &falha)) {
        program::printLines(stderr, program::localConnectionFailed(falha));
        return 4;
    }
    teste.local(local);

    const db::ConnectionSettings& n = settings.cloud;
    diga(QStringLiteral("Nuvem: servidor %1, porta %2, banco %3, usuário %4 (%5)")
             .arg(n.server, QString::number(n.port), n.database, n.user, escola.settingsFrom));
    try {
        // Only connect() is expected to throw here; servidor() and direitos() report the database
        // errors of their own queries.
        nuvem.connect();
        teste.servidor(nuvem);
        teste.direitos(nuvem, direitosNaNuvem);
    } catch (const db::Error& erro) {
        teste.problema(QStringLiteral("conexão"), erro.message());
        // The hint is given only when TLS is on and the message mentions it; a refusal whose
        // message names neither TLS nor SSL is shown without it.
        if (n.tls && (erro.message().contains(QLatin1String("TLS")) || erro.message().contains(QLatin1String("SSL"))))
            diga(dicaDeTls());
    }

    if (teste.problemas == 0) {
        diga(QStringLiteral("Tudo certo: uma execução tem o que precisa nos dois bancos."));
        return 0;
    }
    program::printLines(
        stdout,
        QStringLiteral("%1 problema(s): uma execução falharia onde está escrito PROBLEMA.").arg(teste.problemas),
        program::Priority::Error);
    return 1;
}

} // namespace cycle
