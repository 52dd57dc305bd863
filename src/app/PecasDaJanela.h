#pragma once

// The window's own controls, as Layout.cpp draws them, for the pages drawn in
// files of their own.

#include <QString>

class QLabel;
class QTableView;
class QWidget;

namespace app {

// A caption in bold, or a line a handler fills, in navy.
enum class Rotulo { Titulo, Aviso };
QLabel* rotuloDaJanela(QWidget* parent, const QString& text, int x, int y, Rotulo rotulo);

// A read-only grid that selects rows, with lines between its columns only.
QTableView* gradeDaJanela(QWidget* parent, int x, int y, int width, int height);

} // namespace app
