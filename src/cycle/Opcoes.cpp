/*
 * Turns the command line into an Opcoes, or into a sentence that says what is wrong with it.
 * QCommandLineParser splits the arguments, then lerOpcoes checks in a fixed order: help and
 * version, a single mode, options that do not belong to that mode, and last the values. The first
 * problem ends the reading, so a caller must look at problema before using opcoes, which may be
 * only partly filled. When the parser itself refuses the line, problemaDaLinha walks the raw
 * arguments again to name the culprit.
 */
#include "cycle/Opcoes.h"

#include "program/Console.h"

#include <QCommandLineParser>

namespace cycle {

namespace {

// The usage repeats by hand what the code holds elsewhere: the defaults of Opcoes (20, 30, 60),
// the limit of 3650 days and the numbers of ExitCode. A change to one of those must be made here
// too. Adjacent literals join into one string, so each line carries its own line break.
const char* const textoDaAjuda = "Uso: peraluz --ciclo [--ano AAAA] [--espera SEGUNDOS]\n"
                                 "     peraluz --testar [--pausa]\n"
                                 "     peraluz --historico [--linhas N]\n"
                                 "     peraluz --leituras [--dias N]\n"
                                 "     peraluz --saude\n"
                                 "     peraluz --aluno CODIGO [--ano AAAA]\n"
                                 "Sem opções, o peraluz abre a janela; com qualquer uma destas, não abre. Os\n"
                                 "valores vão depois de um espaço ou de um \"=\" (--ano 2026 ou --ano=2026).\n"
                                 "\n"
                                 "Faz, sem abrir janela, uma execução do envio automático: grava os IMEIs dos\n"
                                 "aparelhos cadastrados nos alunos, envia os comunicados pendentes e publica\n"
                                 "as notas do período letivo. Serve para agendar o Peraluz num servidor sem\n"
                                 "tela (cron, systemd timer, Agendador de Tarefas).\n"
                                 "\n"
                                 "  --ciclo      faz a execução e termina\n"
                                 "  --testar     confere a configuração sem gravar nada: conecta aos dois\n"
                                 "               bancos, diz com quais valores (e de qual arquivo veio cada\n"
                                 "               um), se a conexão é criptografada e se o usuário pode, em\n"
                                 "               cada tabela, o que as tarefas fazem; termina com 0 só quando\n"
                                 "               está tudo certo (4: banco local inacessível; 5: peraluz.ini\n"
                                 "               com erro; 1: outro problema)\n"
                                 "  --pausa      com --testar: no fim, espera Enter (para o menu, que abre um\n"
                                 "               terminal e o fecharia ao terminar)\n"
                                 "  --historico  lista as últimas execuções da escola, da janela e\n"
                                 "               automáticas, de todas as máquinas, a mais recente primeiro:\n"
                                 "               início, fim, máquina, usuário, o que cada tarefa fez e como\n"
                                 "               terminou (o banco local guarda as últimas 1000)\n"
                                 "  --linhas N   com --historico: quantas execuções (padrão: 20)\n"
                                 "  --leituras   lista os comunicados dos últimos dias, o mais recente\n"
                                 "               primeiro: quantos alunos, quantos aparelhos dos responsáveis\n"
                                 "               já receberam, quantos leram e quantos ainda vão ser enviados\n"
                                 "               (lê só o banco local, onde cada execução grava as leituras)\n"
                                 "  --dias N     com --leituras: de quantos dias (padrão: 30; até 3650)\n"
                                 "  --saude      diz numa linha, como os plugins de monitoramento (Nagios,\n"
                                 "               Icinga, Zabbix), se as execuções da escola estão em dia:\n"
                                 "               \"PERALUZ OK - ...\", \"PERALUZ WARNING - ...\" depois de uma\n"
                                 "               falha, \"PERALUZ CRITICAL - ...\" depois de três falhas seguidas\n"
                                 "               ou sem uma execução concluída há mais de três horas,\n"
                                 "               \"PERALUZ UNKNOWN - ...\" quando o histórico não pode ser lido;\n"
                                 "               a linha diz a última falha (lê só o banco local)\n"
                                 "  --aluno CODIGO\n"
                                 "               o retrato de um aluno, para quem ouve \"instalei o aplicativo\n"
                                 "               e não aparece nada\": os telefones dos responsáveis e o final\n"
                                 "               de oito algarismos de cada um, os aparelhos da nuvem com esses\n"
                                 "               finais, o IMEI de cada campo e a execução que o gravou, as\n"
                                 "               notas na nuvem, os comunicados dos últimos 30 dias e, numa\n"
                                 "               frase, o que impede o aplicativo de mostrar o aluno; não grava\n"
                                 "               nada (uma pergunta à nuvem, pelos finais)\n"
                                 "  --ano AAAA   período letivo das notas e dos alunos (padrão: o ano atual)\n"
                                 "  --espera SEGUNDOS\n"
                                 "               quanto esperar por outra tarefa do Peraluz que esteja em\n"
                                 "               andamento na mesma escola, nesta ou em outra máquina\n"
                                 "               (padrão: 60)\n"
                                 "  --help       mostra esta ajuda\n"
                                 "  --version    mostra a versão do Peraluz\n"
                                 "\n"
                                 "A configuração é a mesma da janela: sys.txt, banco.txt e peraluz.ini\n"
                                 "(ou o arquivo indicado em PERALUZ_CONFIG). A primeira linha da execução diz\n"
                                 "qual arquivo foi lido e qual banco local, em qual servidor, será usado (e de\n"
                                 "qual arquivo veio cada um); cada linha começa com a data e a hora.\n"
                                 "\n"
                                 "Códigos de saída:\n"
                                 "  0  tudo foi feito\n"
                                 "  1  uma tarefa falhou; as anteriores foram concluídas\n"
                                 "  2  argumentos inválidos\n"
                                 "  3  erro ao iniciar, antes das tarefas (sys.txt, banco.txt, dados da escola,\n"
                                 "     tabelas peraluz_* do banco local, trava da escola recusada pelo banco local)\n"
                                 "  4  não foi possível conectar ao banco local\n"
                                 "  5  peraluz.ini com erro, ilegível, ou ausente onde PERALUZ_CONFIG indica\n"
                                 "  6  a nuvem recusou notas; as demais foram publicadas\n"
                                 "  7  outra tarefa do Peraluz esteve em andamento na escola durante toda a\n"
                                 "     espera (a mensagem diz qual, em que máquina e desde quando); nada foi feito\n"
                                 "  8  interrompido (SIGTERM ou fim da tarefa); o que foi feito até ali fica\n"
                                 "\n"
                                 "Códigos de saída de --saude (os dos plugins de monitoramento, não os de cima):\n"
                                 "  0  OK: a última execução terminou bem, há menos de três horas\n"
                                 "  1  WARNING: uma ou duas execuções seguidas falharam\n"
                                 "  2  CRITICAL: três execuções seguidas falharam, ou nenhuma terminou bem nas\n"
                                 "     últimas três horas\n"
                                 "  3  UNKNOWN: o banco local ou o histórico das execuções não pôde ser lido\n";

// These two lists repeat the options declared in lerOpcoes, split by whether they take a value. An
// option added there must be added here as well, or a bad line that contains it would blame that
// option instead of the real mistake.
const QStringList comValor{QStringLiteral("ano"), QStringLiteral("espera"), QStringLiteral("linhas"),
                           QStringLiteral("dias"), QStringLiteral("aluno")};
const QStringList semValor{QStringLiteral("ciclo"),     QStringLiteral("testar"),   QStringLiteral("pausa"),
                           QStringLiteral("historico"), QStringLiteral("leituras"), QStringLiteral("saude"),
                           QStringLiteral("help"),      QStringLiteral("version")};

// The toolkit's parser says what it did not take in English: the same
// findings, told in the program's words.
QString problemaDaLinha(const QStringList& arguments)
{
    // Starts at 1 because the first argument is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argumento = arguments[i];
        // The one accepted form with a single dash. It has to pass before the next test, which
        // refuses whatever does not begin with two dashes, such as a loose word or "-ciclo".
        if (argumento == QLatin1String("-h"))
            continue;
        if (!argumento.startsWith(QLatin1String("--")))
            return QStringLiteral("Argumento inválido: ") + argumento;
        const qsizetype igual = argumento.indexOf(QLatin1Char('='));
        // For "--ano=2026" the sign is at 5, so mid(2, 3) gives "ano". Without a sign, -1 takes
        // the rest of the argument.
        const QString nome = argumento.mid(2, igual < 0 ? -1 : igual - 2);
        if (comValor.contains(nome)) {
            // "--ano" as the last argument has neither a "=" nor a following argument to give its
            // value.
            if (igual < 0 && i + 1 == arguments.size())
                return QStringLiteral("Falta o valor de --%1.").arg(nome);
            // The next argument is this option's value, so it is stepped over and not judged by
            // itself: in "--ano 2026 x" the one reported is "x", not "2026".
            if (igual < 0)
                ++i;
        } else if (!semValor.contains(nome) || igual >= 0) {
            // Reached by an unknown name and also by a known one given a value it does not take,
            // as in "--ciclo=1". The whole argument is quoted, as the user typed it.
            return QStringLiteral("Argumento inválido: ") + argumento;
        }
    }
    // For a line the parser refused but this walk finds nothing against. The text must not be
    // empty, since an empty problema means a good command line.
    return QStringLiteral("Argumentos inválidos.");
}

} // namespace

QString ajuda()
{
    // The literal is plain bytes with accented letters, so it is decoded explicitly as UTF-8.
    return QString::fromUtf8(textoDaAjuda);
}

int argumentosInvalidos(const QString& problema)
{
    // The problem comes first and a blank line parts it from the long usage. Both go to standard
    // error, which keeps standard output free for results.
    program::printLines(stderr, problema);
    program::printText(stderr, QLatin1Char('\n') + ajuda());
    return BadArguments;
}

LeituraDasOpcoes lerOpcoes(const QStringList& arguments)
{
    QCommandLineParser parser;
    // An option that comes after a stray word is still read as an option. The stray word stays
    // among the positional arguments and is refused below.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption ciclo(QStringLiteral("ciclo"));
    const QCommandLineOption testar(QStringLiteral("testar"));
    const QCommandLineOption pausa(QStringLiteral("pausa"));
    const QCommandLineOption historico(QStringLiteral("historico"));
    const QCommandLineOption leituras(QStringLiteral("leituras"));
    const QCommandLineOption saude(QStringLiteral("saude"));
    // The third argument, the value's name, is what makes an option take a value; the ones above
    // have none and are plain switches. The empty description is enough because the help shown is
    // ajuda(), not the parser's own.
    const QCommandLineOption ano(QStringLiteral("ano"), QString(), QStringLiteral("AAAA"));
    const QCommandLineOption espera(QStringLiteral("espera"), QString(), QStringLiteral("SEGUNDOS"));
    const QCommandLineOption linhas(QStringLiteral("linhas"), QString(), QStringLiteral("N"));
    const QCommandLineOption dias(QStringLiteral("dias"), QString(), QStringLiteral("N"));
    const QCommandLineOption aluno(QStringLiteral("aluno"), QString(), QStringLiteral("CODIGO"));
    parser.addOptions({help, version, ciclo, testar, pausa, historico, leituras, saude, ano, espera, linhas, dias});
    parser.addOption(aluno);

    // Starts with the defaults of Opcoes and an empty problema. The reference below fills the same
    // object that is returned, so an option left out keeps its default.
    LeituraDasOpcoes lida;
    Opcoes& opcoes = lida.opcoes;
    // parse() reports a bad line by returning false, where process() would print its own message
    // and end the program. Positional arguments are no error to the parser, so they are tested
    // apart.
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        lida.problema = problemaDaLinha(arguments);
        return lida;
    }
    // Comes before the checks on modes and values, so "--help --linhas 0" still shows the help.
    // With --version on the same line, help wins. An unknown option, though, has already been
    // refused above.
    if (parser.isSet(help)) {
        opcoes.modo = Opcoes::Modo::Ajuda;
        return lida;
    }
    if (parser.isSet(version)) {
        opcoes.modo = Opcoes::Modo::Versao;
        return lida;
    }
    // Modes are counted before one is chosen, because the choice below would quietly take the
    // first match and drop the others. Options such as --pausa or --ano are not modes and do not
    // count.
    const int modos = (parser.isSet(ciclo) ? 1 : 0) + (parser.isSet(testar) ? 1 : 0) + (parser.isSet(historico) ? 1 : 0)
                    + (parser.isSet(leituras) ? 1 : 0) + (parser.isSet(saude) ? 1 : 0) + (parser.isSet(aluno) ? 1 : 0);
    if (modos > 1) {
        lida.problema = QStringLiteral("Use só uma de --ciclo, --testar, --historico e --leituras.");
        return lida;
    }
    // The default modo is Ciclo, but a run that writes must be asked for by name: "--ano 2026"
    // alone stops here instead of starting one.
    if (modos == 0) {
        lida.problema = QStringLiteral("Falta --ciclo (ou --testar, --historico ou --leituras).");
        return lida;
    }
    // Exactly one mode is set by now, so the order of the tests does not matter and the last
    // branch can only mean --ciclo.
    opcoes.modo = parser.isSet(testar)    ? Opcoes::Modo::Testar
                : parser.isSet(historico) ? Opcoes::Modo::Historico
                : parser.isSet(leituras)  ? Opcoes::Modo::Leituras
                : parser.isSet(saude)     ? Opcoes::Modo::Saude
                : parser.isSet(aluno)     ? Opcoes::Modo::Aluno
                                          : Opcoes::Modo::Ciclo;
    opcoes.pausa = parser.isSet(pausa);
    // From here to the values, an option that does not fit the mode is refused rather than
    // ignored, so that a mistyped schedule shows up at once.
    if (opcoes.pausa && opcoes.modo != Opcoes::Modo::Testar) {
        lida.problema = QStringLiteral("--pausa só vale com --testar.");
        return lida;
    }
    // The student's picture is of a school year too.
    const bool anoVale = opcoes.modo == Opcoes::Modo::Ciclo || opcoes.modo == Opcoes::Modo::Aluno;
    // --ano passes with --ciclo and --aluno, --espera with --ciclo alone: "--testar --espera 10"
    // is refused.
    if ((!anoVale && parser.isSet(ano)) || (opcoes.modo != Opcoes::Modo::Ciclo && parser.isSet(espera))) {
        lida.problema = QStringLiteral("--ano e --espera só valem com --ciclo.");
        return lida;
    }
    // Asks isSet and not the value, since linhas holds 20 even when the option was not given. The
    // same goes for dias and its 30.
    if (parser.isSet(linhas) && opcoes.modo != Opcoes::Modo::Historico) {
        lida.problema = QStringLiteral("--linhas só vale com --historico.");
        return lida;
    }
    if (parser.isSet(dias) && opcoes.modo != Opcoes::Modo::Leituras) {
        lida.problema = QStringLiteral("--dias só vale com --leituras.");
        return lida;
    }

    // Without --ano the text stays empty, which stands for the current year.
    if (parser.isSet(ano)) {
        opcoes.ano = parser.value(ano);
        bool valido = false;
        // The conversion is called only for its flag, and the year stays as text. "abcd" fails the
        // conversion; "26" and "20260" are numbers but fail on the length.
        opcoes.ano.toInt(&valido);
        if (!valido || opcoes.ano.size() != 4) {
            lida.problema = QStringLiteral("O ano deve ter quatro algarismos: ") + opcoes.ano;
            return lida;
        }
    }
    if (parser.isSet(espera)) {
        bool valida = false;
        // A failed toInt gives 0, which is a valid wait, so the flag must be tested too: without
        // it "--espera abc" would pass as no wait at all.
        opcoes.espera = parser.value(espera).toInt(&valida);
        // Zero and a whole day, 24 * 3600 = 86400 seconds, are both accepted; 86401 is not. The
        // message repeats the limit by hand.
        if (!valida || opcoes.espera < 0 || opcoes.espera > 24 * 3600) {
            lida.problema = QStringLiteral("A espera deve ser um número de segundos entre 0 e 86400: ")
                          + parser.value(espera);
            return lida;
        }
    }
    if (parser.isSet(linhas)) {
        bool validas = false;
        opcoes.linhas = parser.value(linhas).toInt(&validas);
        // Both ends are accepted, 1 and 1000. A number too large for an int clears the flag, so it
        // gets the same message as 0 or a word.
        if (!validas || opcoes.linhas < 1 || opcoes.linhas > 1000) {
            lida.problema = QStringLiteral("--linhas deve ser um número entre 1 e 1000: ") + parser.value(linhas);
            return lida;
        }
    }
    if (parser.isSet(dias)) {
        bool validos = false;
        opcoes.dias = parser.value(dias).toInt(&validos);
        // 3650 passes and 3651 does not. The message quotes the value from the parser rather than
        // opcoes.dias, which would show 0 for a text that is not a number.
        if (!validos || opcoes.dias < 1 || opcoes.dias > 3650) {
            lida.problema = QStringLiteral("--dias deve ser um número entre 1 e 3650: ") + parser.value(dias);
            return lida;
        }
    }
    // Without --aluno the parser gives an empty value, so the field stays empty and that is no
    // error. With it, a code made only of spaces becomes empty after trimming and is refused,
    // while " 123 " is kept as "123".
    opcoes.aluno = parser.value(aluno).trimmed();
    if (parser.isSet(aluno) && opcoes.aluno.isEmpty()) {
        lida.problema = QStringLiteral("Falta o código do aluno em --aluno.");
        return lida;
    }
    // The end is reached only with problema still empty, which tells the caller that mode and
    // values can be used.
    return lida;
}

} // namespace cycle
