/*
 * Checks the text functions of text/Normalizacao.h with tables of input and expected output, one
 * parameterized suite per function. Each row of a table becomes a test of its own, named by the
 * row. One further test runs RetiraAcentuacao over every UTF-16 code unit, to catch changes that
 * no table row would show.
 */
#include "text/Normalizacao.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringView>

#include <ostream>
#include <string>

namespace {

// The views point at string literals, which last for the whole program, so rows can be copied
// freely.
struct Caso {
    const char* nome;
    QStringView entrada;
    QStringView esperado;
};

// GoogleTest finds this by argument type and prints the row's name in place of the raw bytes of
// the struct.
void PrintTo(const Caso& caso, std::ostream* os)
{
    *os << caso.nome;
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within its suite.
std::string NomeDoCaso(const testing::TestParamInfo<Caso>& info)
{
    return info.param.nome;
}

// Makes failure messages readable.
std::string Mostra(const QString& s)
{
    return s.toStdString();
}

// ---------------------------------------------------------------- SoNumeros

class SoNumerosTest : public testing::TestWithParam<Caso> {};

TEST_P(SoNumerosTest, KeepsOnlyAsciiDigits)
{
    const Caso& caso = GetParam();
    EXPECT_EQ(Mostra(text::SoNumeros(caso.entrada.toString())), Mostra(caso.esperado.toString()));
}

// Input without an ASCII digit gives eleven zeros, but this is no padding: a single "0" stays "0".
// The full-width, superscript and Arabic-Indic rows would fail if any Unicode digit were accepted,
// and "/" and ":" are the direct neighbours of "0" and "9" in ASCII, which tests both ends of the
// range.
INSTANTIATE_TEST_SUITE_P(Casos, SoNumerosTest,
                         testing::Values(Caso{"PhoneWithPunctuation", u"(91) 98765-4321", u"91987654321"},
                                         Caso{"LettersOnly", u"abc", u"00000000000"},
                                         Caso{"Empty", u"", u"00000000000"},
                                         Caso{"FullWidthDigits", u"\uFF10\uFF10\uFF11", u"00000000000"},
                                         Caso{"ElevenZerosKept", u"00000000000", u"00000000000"},
                                         Caso{"SingleZero", u"0", u"0"},
                                         Caso{"SuperscriptsSkipped", u"1\u00B22\u00B33\u00B9", u"123"},
                                         Caso{"ArabicIndicSkipped", u"4\u0661\u0662\u06F35", u"45"},
                                         Caso{"EmojiSkipped", u"7\U0001F600 8", u"78"},
                                         Caso{"NeighboursOfDigitsSkipped", u"/0123456789:", u"0123456789"}),
                         NomeDoCaso);

// --------------------------------------------------------- RetiraAcentuacao

class RetiraAcentuacaoTest : public testing::TestWithParam<Caso> {};

TEST_P(RetiraAcentuacaoTest, ReplacesAccentedLetters)
{
    const Caso& caso = GetParam();
    const QString saida = text::RetiraAcentuacao(caso.entrada.toString());
    EXPECT_EQ(Mostra(saida), Mostra(caso.esperado.toString()));
    // Sizes are in UTF-16 code units: a character is replaced by exactly one other and never
    // removed.
    EXPECT_EQ(saida.size(), caso.entrada.size());
}

// In PlaceName the apostrophe and the # each become a space, and the latter joins the space
// already there, hence two before the 3. Å and Ý stay as they are, and so does an accent written
// as a separate combining character, since only the precomposed letters are replaced.
INSTANTIATE_TEST_SUITE_P(Casos, RetiraAcentuacaoTest,
                         testing::Values(Caso{"PlaceName", u"São João d'Ávila #3", u"Sao Joao d Avila  3"},
                                         Caso{"OrdinalIndicator", u"1ª SÉRIE", u"1  SERIE"},
                                         Caso{"RingAboveKept", u"Ångström", u"Ångstrom"},
                                         Caso{"AllUppercase", u"ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ", u"AAAAACEEEEIIIINOOOOOUUUU"},
                                         Caso{"AllLowercase", u"àáâãäçèéêëìíîïñòóôõöùúûü", u"aaaaaceeeeiiiinooooouuuu"},
                                         Caso{"BlankedPunctuation", u"a#b'c|dªeºf", u"a b c d e f"},
                                         Caso{"OtherLatin1Kept", u"ÅÆØÝåæøýßÿ×÷", u"ÅÆØÝåæøýßÿ×÷"},
                                         Caso{"QuoteBackslashGraveKept", u"\"\\`", u"\"\\`"},
                                         Caso{"CombiningAccentKept", u"e\u0301", u"e\u0301"},
                                         Caso{"EmojiKept", u"ok \U0001F600", u"ok \U0001F600"},
                                         Caso{"Empty", u"", u""}),
                         NomeDoCaso);

// The 53 are 24 capital letters, the same 24 in lower case, and the five characters # ' | ª º that
// become spaces.
TEST(RetiraAcentuacaoTodos, ChangesExactly53CodeUnitsAndKeepsLength)
{
    int alterados = 0;
    // The counter is wider than 16 bits; a char16_t would wrap round to 0 after 0xFFFF and the
    // loop would not end. Surrogates are passed in singly as well.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const QString entrada(QChar(static_cast<char16_t>(u)));
        const QString saida = text::RetiraAcentuacao(entrada);
        // An assertion rather than an expectation, because at(0) below needs a character to read.
        ASSERT_EQ(saida.size(), 1) << "U+" << std::hex << u;
        if (saida != entrada) {
            ++alterados;
            const char16_t r = saida.at(0).unicode();
            const bool asciiLetraOuBranco = r == u' ' || (r >= u'A' && r <= u'Z') || (r >= u'a' && r <= u'z');
            EXPECT_TRUE(asciiLetraOuBranco) << "U+" << std::hex << u;
        }
    }
    EXPECT_EQ(alterados, 53);
}

// ------------------------------------------------------------- TrocaVirgula

class TrocaVirgulaTest : public testing::TestWithParam<Caso> {};

TEST_P(TrocaVirgulaTest, CommasBecomeFullStops)
{
    const Caso& caso = GetParam();
    const QString saida = text::TrocaVirgula(caso.entrada.toString());
    EXPECT_EQ(Mostra(saida), Mostra(caso.esperado.toString()));
    EXPECT_EQ(saida.size(), caso.entrada.size());
}

// Every comma changes, not just a decimal one, and existing full stops stay: "1.234,56" becomes
// "1.234.56", which is no longer a number.
INSTANTIATE_TEST_SUITE_P(
    Casos, TrocaVirgulaTest,
    testing::Values(Caso{"DecimalComma", u"7,5", u"7.5"}, Caso{"ThousandsAndDecimal", u"1.234,56", u"1.234.56"},
                    Caso{"Empty", u"", u""}, Caso{"OnlyCommas", u",,,", u"..."},
                    Caso{"OtherTextKept", u"nota: 9,5 \U0001F600; média", u"nota: 9.5 \U0001F600; média"}),
    NomeDoCaso);

// ------------------------------------------------------------ ChaveTelefone

class ChaveTelefoneTest : public testing::TestWithParam<Caso> {};

TEST_P(ChaveTelefoneTest, LastEightDigitsNotAllZeros)
{
    const Caso& caso = GetParam();
    EXPECT_EQ(Mostra(text::ChaveTelefone(caso.entrada.toString())), Mostra(caso.esperado.toString()));
}

// The key is taken from the digits alone: "(91) 98765-4321" gives 91987654321, whose last eight
// are 87654321. Fewer than eight digits give an empty key, and so do eight zeros, even when an
// area code precedes them.
INSTANTIATE_TEST_SUITE_P(Casos, ChaveTelefoneTest,
                         testing::Values(Caso{"MobileWithAreaCode", u"(91) 98765-4321", u"87654321"},
                                         Caso{"InternationalPrefix", u"+55 11 1234-5678", u"12345678"},
                                         Caso{"SevenDigitsNoKey", u"9876-543", u""},
                                         Caso{"ExactlyEightDigits", u"87654321", u"87654321"},
                                         Caso{"ZerosNoKey", u"0000-0000", u""},
                                         Caso{"ZerosAfterAnAreaCode", u"(91) 0000-0000", u""}, Caso{"Empty", u"", u""},
                                         Caso{"NoDigits", u"sem telefone", u""}),
                         NomeDoCaso);

// Unlike ChaveTelefone, this one drops hyphens only and then takes the last eight characters,
// whatever they are.
class ChaveTelefoneCadastradoTest : public testing::TestWithParam<Caso> {};

TEST_P(ChaveTelefoneCadastradoTest, LastEightCharactersWithoutHyphens)
{
    const Caso& caso = GetParam();
    EXPECT_EQ(Mostra(text::ChaveTelefoneCadastrado(caso.entrada.toString())), Mostra(caso.esperado.toString()));
}

// "9876 5432" shows the difference: its last eight characters are "876 5432", and the space among
// them means no key, though the digits alone would give 98765432. "876-5432" has only seven
// characters left without its hyphen.
INSTANTIATE_TEST_SUITE_P(Casos, ChaveTelefoneCadastradoTest,
                         testing::Values(Caso{"MobileWithAreaCode", u"(91) 98765-4321", u"87654321"},
                                         Caso{"SpaceAmongTheLastEight", u"9876 5432", u""},
                                         Caso{"SevenDigitsNoKey", u"876-5432", u""},
                                         Caso{"ZerosNoKey", u"0000-0000", u""}, Caso{"Empty", u"", u""}),
                         NomeDoCaso);

} // namespace
