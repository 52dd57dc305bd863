// The reference's own text rules, on the examples the rules give: the
// equivalence tests are only as good as the side they compare with.

#include "TestPrinting.h"

#include "Regras.h"

#include <gtest/gtest.h>

#include <QByteArrayView>

#include <optional>

namespace {

using reference::dataNumerica;
using reference::numeroComoTexto;
using reference::retiraAcentuacao;
using reference::soNumeros;
using reference::trocaVirgula;

TEST(ReferenceRules, DigitsOnly)
{
    EXPECT_EQ(soNumeros(QStringLiteral("(91) 98765-4321")), QStringLiteral("91987654321"));
    // Only the ASCII digits 0 to 9 count: full-width and superscript ones are dropped like
    // letters. When nothing is left, the result is eleven zeros, not an empty text.
    for (const QString& none : {QStringLiteral("abc"), QString(), QStringLiteral("００１"), QStringLiteral("²³¹")})
        EXPECT_EQ(soNumeros(none), QStringLiteral("00000000000")) << none.toStdString();
    EXPECT_EQ(soNumeros(QStringLiteral("00000000000")), QStringLiteral("00000000000"));
}

TEST(ReferenceRules, AccentsAndFivePunctuationMarks)
{
    // Each mark becomes one space and is not removed, so the space before # and the one replacing
    // it both stay, and the length is kept.
    EXPECT_EQ(retiraAcentuacao(QStringLiteral("São João d'Ávila #3")), QStringLiteral("Sao Joao d Avila  3"));
    EXPECT_EQ(retiraAcentuacao(QStringLiteral("1ª SÉRIE|1º")), QStringLiteral("1  SERIE 1 "));
    // Å is not among the letters replaced, though ö in the same word is.
    EXPECT_EQ(retiraAcentuacao(QStringLiteral("Ångström")), QStringLiteral("Ångstrom"));
    // The last two characters are an e and a separate combining accent: the text is not normalised
    // first, so only precomposed letters lose their accent.
    const QString unchanged = QStringLiteral("ÿß\"\\`ÆØÝåæøý×÷ e\u0301");
    EXPECT_EQ(retiraAcentuacao(unchanged), unchanged);
    EXPECT_EQ(retiraAcentuacao(QStringLiteral("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜàáâãäçèéêëìíîïñòóôõöùúûü")),
              QStringLiteral("AAAAACEEEEIIIINOOOOOUUUUaaaaaceeeeiiiinooooouuuu"));
}

TEST(ReferenceRules, CommasToFullStops)
{
    EXPECT_EQ(trocaVirgula(QStringLiteral("7,5")), QStringLiteral("7.5"));
    // Existing full stops stay, so a thousands separator leaves two stops in the result.
    EXPECT_EQ(trocaVirgula(QStringLiteral("1.234,56")), QStringLiteral("1.234.56"));
}

TEST(ReferenceRules, NumbersAsTheSchoolsMachinesWriteThem)
{
    const auto texto = [](const char* servidor) { return numeroComoTexto(QByteArrayView(servidor)); };
    EXPECT_EQ(texto("7.50"), QStringLiteral("7,5"));
    // With no decimals left the comma goes too, but the zero of the whole part stays.
    EXPECT_EQ(texto("10.00"), QStringLiteral("10"));
    EXPECT_EQ(texto("0.00"), QStringLiteral("0"));
    EXPECT_EQ(texto("5.08"), QStringLiteral("5,08"));
    EXPECT_EQ(texto("-2.5"), QStringLiteral("-2,5"));
    EXPECT_EQ(texto("2026"), QStringLiteral("2026"));
    // A null gives an empty text, distinct from the "0" of a stored zero.
    EXPECT_EQ(numeroComoTexto(std::nullopt), QString());
}

TEST(ReferenceRules, DatesAsYearMonthDay)
{
    EXPECT_EQ(dataNumerica(QByteArrayView("2019-04-12")), QStringLiteral("20190412"));
    EXPECT_EQ(dataNumerica(QByteArrayView("2019-04-12 00:00:00")), QStringLiteral("20190412"));
    // A null becomes 30 December 1899, day zero of Delphi's TDateTime, and not an empty text.
    EXPECT_EQ(dataNumerica(std::nullopt), QStringLiteral("18991230"));
}

} // namespace
