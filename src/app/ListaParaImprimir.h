#pragma once

// The families to call about one announcement, as a PDF to print or hand
// to a teacher: a title with the announcement, then one table.

#include "announcements/NaoLeram.h"

#include <QString>

#include <vector>

namespace app {

// The HTML the PDF is drawn from; every value from the databases escaped.
QString htmlDaLista(const announcements::LinhaDoQuadro& linha, const QString& turma,
                    const std::vector<announcements::FamiliaAChamar>& familias);

// Writes it to `arquivo` with Qt's PDF writer (Qt GUI's, no print module). Returns why it could
// not, or empty.
QString listaEmPdf(const announcements::LinhaDoQuadro& linha, const QString& turma,
                   const std::vector<announcements::FamiliaAChamar>& familias, const QString& arquivo);

} // namespace app
