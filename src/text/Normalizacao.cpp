/*
 * Cleans up text by plain character rules and derives from phone numbers the keys by which they
 * are compared. Accents go through a 256-entry table built at compile time. Both key functions end
 * in chaveValida(), which turns whatever is not a usable key into the empty one.
 */
#include "text/Normalizacao.h"

#include <array>

namespace text {

namespace {

using Tabela = std::array<char16_t, 256>;

constexpr Tabela MontaTabela()
{
    // Every entry starts as its own character, so what the ranges below leave out, such as U+00C5,
    // passes unchanged.
    Tabela t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<char16_t>(i);

    const auto faixa = [&t](char16_t de, char16_t ate, char16_t por) {
        for (char16_t c = de; c <= ate; ++c)
            t[c] = por;
    };

    faixa(u'\u00C0', u'\u00C4', u'A');
    faixa(u'\u00C7', u'\u00C7', u'C');
    faixa(u'\u00C8', u'\u00CB', u'E');
    faixa(u'\u00CC', u'\u00CF', u'I');
    faixa(u'\u00D1', u'\u00D1', u'N');
    faixa(u'\u00D2', u'\u00D6', u'O');
    faixa(u'\u00D9', u'\u00DC', u'U');

    faixa(u'\u00E0', u'\u00E4', u'a');
    faixa(u'\u00E7', u'\u00E7', u'c');
    faixa(u'\u00E8', u'\u00EB', u'e');
    faixa(u'\u00EC', u'\u00EF', u'i');
    faixa(u'\u00F1', u'\u00F1', u'n');
    faixa(u'\u00F2', u'\u00F6', u'o');
    faixa(u'\u00F9', u'\u00FC', u'u');

    // These become blanks.
    for (const char16_t c : {u'#', u'\'', u'|', u'\u00AA', u'\u00BA'})
        t[c] = u' ';

    return t;
}

constexpr Tabela kSemAcento = MontaTabela();

} // namespace

QString SoNumeros(const QString& Texto)
{
    QString digitos;
    digitos.reserve(Texto.size());
    for (const QChar c : Texto) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digitos.append(c);
    }
    if (digitos.isEmpty())
        return QStringLiteral("00000000000");
    return digitos;
}

QString RetiraAcentuacao(const QString& str)
{
    QString saida(str);
    for (QChar& c : saida) {
        const char16_t u = c.unicode();
        // Units beyond the table stay as they are; each unit is replaced by exactly one, which
        // keeps the length.
        if (u < kSemAcento.size())
            c = QChar(kSemAcento[u]);
    }
    return saida;
}

QString TrocaVirgula(const QString& str)
{
    QString saida(str);
    saida.replace(QLatin1Char(','), QLatin1Char('.'));
    return saida;
}

namespace {

// The key, when these are eight digits not all zeros; the empty key else.
QString chaveValida(const QString& oito)
{
    if (oito.size() != 8)
        return QString();
    bool zeros = true;
    for (const QChar c : oito) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
        zeros = zeros && c == QLatin1Char('0');
    }
    return zeros ? QString() : oito;
}

} // namespace

QString ChaveTelefone(const QString& telefone)
{
    // A text without digits comes back from SoNumeros() as eleven zeros; the last eight are all
    // zeros, so the key is empty.
    return chaveValida(SoNumeros(telefone).right(8));
}

QString ChaveTelefoneCadastrado(const QString& telefone)
{
    QString semHifens = telefone;
    semHifens.remove(QLatin1Char('-'));
    // Only hyphens are removed: "(11) 98765-4321" gives 87654321, but "98765 4321" ends in "765
    // 4321", whose blank makes the key empty.
    return chaveValida(semHifens.right(8));
}

} // namespace text
