/*
 * Turns database values into the text that the grade upload puts in its statements. The functions
 * keep no state and return new text, so they can be chained, as when numeroComoTexto gives a
 * decimal comma and trocaVirgula makes it a full stop.
 */
#include "Regras.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace reference {

QString soNumeros(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            digitos += c;
    }
    return digitos.isEmpty() ? QStringLiteral("00000000000") : digitos;
}

QString retiraAcentuacao(const QString& texto)
{
    struct Troca {
        char16_t por;
        const char16_t* de;
    };
    static const Troca trocas[] = {
        {u'A', u"ÀÁÂÃÄ"}, {u'C', u"Ç"},    {u'E', u"ÈÉÊË"},  {u'I', u"ÌÍÎÏ"}, {u'N', u"Ñ"},
        {u'O', u"ÒÓÔÕÖ"}, {u'U', u"ÙÚÛÜ"}, {u'a', u"àáâãä"}, {u'c', u"ç"},    {u'e', u"èéêë"},
        {u'i', u"ìíîï"},  {u'n', u"ñ"},    {u'o', u"òóôõö"}, {u'u', u"ùúûü"}, {u' ', u"#'|ªº"},
    };
    QString resultado = texto;
    for (QChar& c : resultado) {
        // No character stands in two entries, so their order does not matter. One code unit
        // replaces one, which keeps the length.
        for (const Troca& troca : trocas) {
            if (QStringView(troca.de).contains(c)) {
                c = QChar(troca.por);
                break;
            }
        }
    }
    return resultado;
}

QString trocaVirgula(const QString& texto)
{
    QString resultado = texto;
    return resultado.replace(QLatin1Char(','), QLatin1Char('.'));
}

QString numeroComoTexto(const std::optional<QByteArrayView>& servidor)
{
    if (!servidor)
        return QString();
    // Text that is not a number reads as 0.
    const double numero = servidor->toByteArray().toDouble();
    // At most 15 significant digits, without an exponent for the sizes a
    // grade or a code has, and no trailing zeros.
    const int inteiros = static_cast<int>(QString::number(std::abs(numero), 'f', 0).size());
    // The digits before the point use up part of the 15: 7.25 has one, so it is written with 14
    // decimals and trimmed to "7.25".
    QString texto = QString::number(numero, 'f', std::max(0, 15 - inteiros));
    // Without this check, the zeros of a whole number too long for decimals would be cut off as
    // well.
    if (texto.contains(QLatin1Char('.'))) {
        while (texto.endsWith(QLatin1Char('0')))
            texto.chop(1);
        if (texto.endsWith(QLatin1Char('.')))
            texto.chop(1);
    }
    // A tiny negative number rounds to "-0.000..." and is trimmed to "-0".
    if (texto == QLatin1String("-0"))
        texto = QStringLiteral("0");
    return texto.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString dataNumerica(const std::optional<QByteArrayView>& servidor)
{
    if (!servidor)
        return QStringLiteral("18991230");
    // The first ten characters are the date, so a time behind it is dropped: "2024-03-15 10:20:00"
    // gives 20240315.
    const QDate data = QDate::fromString(QString::fromLatin1(servidor->toByteArray().left(10)), Qt::ISODate);
    return data.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace reference
