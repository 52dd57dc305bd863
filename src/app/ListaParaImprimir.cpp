/*
 * Turns one announcement and its families into an HTML page, then lays that page out as a
 * landscape A4 PDF. listaEmPdf() first tries the destination, then prints what htmlDaLista()
 * built, and finally looks at the size of the file. Failures come back as text for the caller to
 * show, with an empty string for success.
 */
#include "app/ListaParaImprimir.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace app {

QString htmlDaLista(const announcements::LinhaDoQuadro& linha, const QString& turma,
                    const std::vector<announcements::FamiliaAChamar>& familias)
{
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 9pt\">");
    // Both values go in through a single arg() call, so a class name that itself contains %1 stays
    // as written.
    html += QStringLiteral("<h3>Quem não leu o comunicado de %1 (%2)</h3>")
                .arg(linha.data.toString(QStringLiteral("dd/MM/yyyy")), turma.trimmed().toHtmlEscaped());
    // Escaping has to come before the line breaks are replaced, or the break tags would be escaped
    // too and show up as text.
    html += QStringLiteral("<p>") + linha.texto.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
          + QStringLiteral("</p>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    // The first two columns are dropped here and again from each family's fields below; the two
    // cuts must stay equal or the titles no longer stand over their values.
    const QStringList colunas = announcements::colunasDaLista().mid(2);
    for (const QString& coluna : colunas)
        html += QStringLiteral("<th align=\"left\">") + coluna.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const announcements::FamiliaAChamar& familia : familias) {
        html += QStringLiteral("<tr>");
        for (const QString& campo : announcements::camposDaFamilia(familia).mid(2))
            html += QStringLiteral("<td>") + campo.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // An empty list still prints the title and the column heads, with this sentence beneath them.
    if (familias.empty())
        html += QStringLiteral("<p>Ninguém a chamar: todos leram.</p>");
    html += QStringLiteral("</body></html>");
    return html;
}

QString listaEmPdf(const announcements::LinhaDoQuadro& linha, const QString& turma,
                   const std::vector<announcements::FamiliaAChamar>& familias, const QString& arquivo)
{
    {
        // QPrinter says nothing when it cannot write the file.
        QFile teste(arquivo);
        // Opening for writing also empties a file already there. The inner scope closes it before
        // the PDF writer opens the same path.
        if (!teste.open(QIODevice::WriteOnly))
            return teste.errorString();
    }
    {
        // Qt GUI's own PDF writer: the Windows build has no print support
        // module to carry, and the PDF is the same.
        QPdfWriter pdf(arquivo);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Quem não leu"));
        pdf.setCreator(QStringLiteral("Peraluz"));
        QTextDocument documento;
        documento.setHtml(htmlDaLista(linha, turma, familias));
        documento.print(&pdf);
    }
    // Read only after the scope above has destroyed the writer and so finished the file. The size
    // is also 0 when the file does not exist.
    if (QFileInfo(arquivo).size() == 0)
        return QStringLiteral("o PDF ficou vazio");
    return QString();
}

} // namespace app
