#pragma once

// The pieces the window's parts are drawn with: captions, panels, buttons,
// text boxes, grids, check boxes and the look of the tab pages, as the
// school's staff know them.

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStyle;
class QTableView;
class QWidget;
class TGauge;

namespace app {

class Contexto;
class QueryTableModel;

// A caption as wide as the rest of its parent, for whatever a handler writes
// into it later: plain, in bold, or a line a handler fills, in navy.
enum class Rotulo { Simples, Titulo, Aviso };
// Its text is shown as the characters it has, never as markup: a handler
// writes into it what the servers hold.
QLabel* rotuloDaJanela(QWidget* parent, const QString& text, int x, int y, Rotulo rotulo = Rotulo::Simples);
// A tool tip that shows `texto` as the characters it has, blanks and line
// breaks as they are: Qt takes a tool tip that looks like markup for markup,
// and an image in it would make Windows open the network path it names.
// Empty for an empty text, which shows no tip.
QString dicaDoTexto(const QString& texto);

QWidget* painel(QWidget* parent, int x, int y, int width, int height);
QPushButton* botao(QWidget* parent, const QString& text, int x, int y, int width, int height);
// A light yellow line whose letters appear in upper case as they are typed.
QLineEdit* campoEmMaiusculas(QWidget* parent, int x, int y, int width, int height);
// A light yellow text box, its vertical scroll bar always there.
QPlainTextEdit* memo(QWidget* parent);
TGauge* medidor(QWidget* parent);
// A check box 13 pixels square, its label close beside it.
QCheckBox* caixaDeMarcar(QWidget* parent, const QString& text, int x, int y, int width, int height);

// A read-only grid that selects rows.
QTableView* grade(QWidget* parent, int x, int y, int width, int height);
// The same, with lines between its columns only.
QTableView* gradeDaJanela(QWidget* parent, int x, int y, int width, int height);
// Shows a query's model in a grid: the grid's current row is the query's,
// both ways.
void ligarGrade(QTableView* grid, QueryTableModel* model, Contexto& contexto);

// The tab pages as the window was drawn: a row of tabs 24 high and a frame
// of 4 pixels at the sides and the bottom, whatever the style's own measures.
QStyle* estiloDasAbas();

} // namespace app
