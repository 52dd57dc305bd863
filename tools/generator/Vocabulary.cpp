/*
 * Holds the word lists from which the school is made. Each function builds its list on the first
 * call and returns a reference to that one copy, which lasts until the program ends. Names are
 * picked by a random index, while levels, subjects and allocation codes are taken in turn, so both
 * the order and the length of a list shape the output: adding or moving an entry gives other rows
 * for the same seed. No list may become empty, since its size is used as a divisor.
 */
#include "Vocabulary.h"

namespace generator::words {

const std::vector<std::string>& boysNames()
{
    static const std::vector<std::string> names{
        "JOÃO",    "JOSÉ",    "ANTÔNIO",  "FRANCISCO",  "CARLOS",   "PAULO",    "PEDRO",    "LUCAS",   "LUIZ",
        "MARCOS",  "GABRIEL", "RAFAEL",   "DANIEL",     "MARCELO",  "BRUNO",    "EDUARDO",  "FELIPE",  "RAIMUNDO",
        "RODRIGO", "MANOEL",  "MATEUS",   "ANDRÉ",      "FERNANDO", "FÁBIO",    "LEONARDO", "GUSTAVO", "GUILHERME",
        "THIAGO",  "SÉRGIO",  "CAUÃ",     "ARTHUR",     "HEITOR",   "BERNARDO", "THÉO",     "DAVI",    "ENZO",
        "MIGUEL",  "SAMUEL",  "VINÍCIUS", "OTÁVIO",     "JOSUÉ",    "CÉSAR",    "MÁRCIO",   "ÍTALO",   "RÔMULO",
        "ÂNGELO",  "NONATO",  "CLÁUDIO",  "WELLINGTON", "ADRIANO"};
    return names;
}

const std::vector<std::string>& girlsNames()
{
    static const std::vector<std::string> names{
        "MARIA",   "ANA",     "FRANCISCA", "ANTÔNIA",  "ADRIANA",   "JULIANA", "MÁRCIA",    "FERNANDA",  "PATRÍCIA",
        "ALINE",   "SANDRA",  "CAMILA",    "AMANDA",   "BRUNA",     "JÉSSICA", "LETÍCIA",   "JÚLIA",     "LUCIANA",
        "VANESSA", "MARIANA", "GABRIELA",  "VALÉRIA",  "ROSÂNGELA", "ELIANE",  "CLÁUDIA",   "SÔNIA",     "LÚCIA",
        "HELENA",  "ALICE",   "LAURA",     "SOPHIA",   "ISABELLY",  "LUÍSA",   "BEATRIZ",   "CECÍLIA",   "VALENTINA",
        "HELOÍSA", "LÍVIA",   "MANUELA",   "LORENA",   "RAIMUNDA",  "SOCORRO", "CONCEIÇÃO", "TEREZINHA", "KÁTIA",
        "NATÁLIA", "DÉBORA",  "ÉRICA",     "ROSILENE", "GLÓRIA"};
    return names;
}

const std::vector<std::string>& surnames()
{
    // Some surnames contain an apostrophe, such as D'ÁVILA, so they have to go through quoted()
    // before they reach an SQL statement.
    static const std::vector<std::string> names{
        "SILVA",     "SANTOS",    "OLIVEIRA",   "SOUZA",    "SOUSA",    "LIMA",     "PEREIRA", "FERREIRA", "COSTA",
        "RODRIGUES", "ALMEIDA",   "NASCIMENTO", "CARVALHO", "ARAÚJO",   "RIBEIRO",  "GOMES",   "MARTINS",  "BARBOSA",
        "ROCHA",     "CARDOSO",   "CORRÊA",     "MONTEIRO", "PINHEIRO", "TAVARES",  "QUEIROZ", "MACHADO",  "CONCEIÇÃO",
        "ASSUNÇÃO",  "GONÇALVES", "BRAGA",      "LOBATO",   "PANTOJA",  "SARMENTO", "FARIAS",  "BARROS",   "MENDES",
        "MORAES",    "LEÃO",      "PIRES",      "SENA",     "FONSECA",  "AZEVEDO",  "PRADO",   "D'ÁVILA",  "D'OLIVEIRA",
        "BRITO",     "VIEIRA",    "DAMASCENO",  "FALCÃO",   "GUIMARÃES"};
    return names;
}

const std::vector<std::string>& levels()
{
    // The position carries meaning here. classesFor() treats index 9 and above as secondary, and
    // the enrolment subtracts the index from the birth year, so the levels must stay in order of
    // age, one year apart.
    static const std::vector<std::string> names{"1º ANO", "2º ANO",      "3º ANO",      "4º ANO",
                                                "5º ANO", "6º ANO",      "7º ANO",      "8º ANO",
                                                "9º ANO", "1ª SÉRIE EM", "2ª SÉRIE EM", "3ª SÉRIE EM"};
    return names;
}

const std::vector<std::string>& subjects()
{
    // When more subjects are asked for than are listed, subjectsFor() starts again from the top
    // and adds a number to the name.
    static const std::vector<std::string> names{
        "LÍNGUA PORTUGUESA", "MATEMÁTICA", "CIÊNCIAS",         "HISTÓRIA",         "GEOGRAFIA",  "LÍNGUA INGLESA",
        "EDUCAÇÃO FÍSICA",   "ARTE",       "ENSINO RELIGIOSO", "FÍSICA",           "QUÍMICA",    "BIOLOGIA",
        "FILOSOFIA",         "SOCIOLOGIA", "REDAÇÃO",          "LÍNGUA ESPANHOLA", "LITERATURA", "ESTUDOS AMAZÔNICOS"};
    return names;
}

const std::vector<std::string>& announcements()
{
    // Not every text has a %s, and one has a plain per cent sign ("2%."), so these are not printf
    // formats: only the exact %s is a placeholder. Two contain a line break as \r\n, which
    // quoted() writes as escapes.
    static const std::vector<std::string> texts{
        "Senhores pais, a reunião bimestral de %s será na próxima sexta-feira às 18h, no auditório.",
        "Informamos que %s não compareceu às aulas hoje. Por favor, justifique a ausência na secretaria.",
        "Lembrete: a mensalidade de %s vence no dia 10. Após o vencimento, haverá acréscimo de 2%.",
        "Atenção: amanhã não haverá aula por causa do Círio de Nazaré.\r\nAs aulas voltam na segunda-feira.",
        "O boletim do 1º bimestre de %s já está disponível. Dúvidas? Fale com a coordenação pedagógica.",
        "Convidamos a família de %s para a Feira de Ciências, no sábado, das 8h às 12h.",
        "Prezados responsáveis,\r\n%s foi selecionado(a) para a Olimpíada de Matemática. Parabéns!",
        "A excursão ao Museu Emílio Goeldi exige autorização assinada até quarta-feira.",
        "Vacinação na escola: traga a caderneta de %s na terça-feira. Não é obrigatória.",
        "Comunicamos que o horário de saída do turno vespertino passa a ser 17h30."};
    return texts;
}

const std::vector<std::string>& allocationCodes()
{
    // Each code must have exactly 8 digits, because imei() adds a six-digit serial and a check
    // digit to reach 15. The codes must also differ from one another: imei() gives the same serial
    // to a whole round of them, so a repeated code would produce the same IMEI twice.
    static const std::vector<std::string> codes{"35467211", "35290611", "86012304", "35917410",
                                                "35402810", "86769204", "35332011", "86446903"};
    return codes;
}

} // namespace generator::words
