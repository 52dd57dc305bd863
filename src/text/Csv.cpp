/*
 * Builds the table as text, field by field and line by line, and encodes it once at the end. Data
 * fields pass through linhaCsv() with the apostrophe rule on; arquivoCsv() turns it off for the
 * titles.
 */
#include "text/Csv.h"

namespace text {

namespace {

const QChar separador = QLatin1Char(';');
const char bom[] = "\xEF\xBB\xBF";

bool pareceFormula(const QString& valor)
{
    if (valor.isEmpty())
        return false;
    switch (valor.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString campoCsv(const QString& valor, bool deOutraConta)
{
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =1;2 becomes
    // "'=1;2". Negative numbers get it too: -10 becomes '-10.
    QString campo = deOutraConta && pareceFormula(valor) ? QLatin1Char('\'') + valor : valor;
    if (campo.contains(separador) || campo.contains(QLatin1Char('"')) || campo.contains(QLatin1Char('\n'))
        || campo.contains(QLatin1Char('\r'))) {
        // Doubled before the outer quotes are added, or those would be doubled as well.
        campo.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        campo = QLatin1Char('"') + campo + QLatin1Char('"');
    }
    return campo;
}

QString linhaCsv(const QStringList& campos)
{
    QStringList escritos;
    escritos.reserve(campos.size());
    for (const QString& campo : campos)
        escritos << campoCsv(campo);
    return escritos.join(separador) + QStringLiteral("\r\n");
}

QByteArray arquivoCsv(const QStringList& cabecalho, const std::vector<QStringList>& linhas)
{
    QStringList titulos;
    for (const QString& titulo : cabecalho)
        titulos << campoCsv(titulo, false);
    QString texto = titulos.join(separador) + QStringLiteral("\r\n");
    for (const QStringList& linha : linhas)
        texto += linhaCsv(linha);
    return QByteArray(bom) + texto.toUtf8();
}

} // namespace text
