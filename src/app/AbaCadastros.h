#pragma once

#include "db/Query.h"

#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace app {

class Contexto;
class QueryTableModel;

// The "CADASTROS" tab: the guardians' devices in the cloud, searched by the
// guardian's name or phone, and the actions that write their IMEIs into the
// students.
class AbaCadastros : public QWidget {
    Q_OBJECT
public:
    AbaCadastros(Contexto& contexto, QWidget* parent);
    ~AbaCadastros() override;

    // The device list (qryLista), for the jobs that walk it.
    db::Query& lista() { return qryLista; }
    // Lists the devices whose guardian's name or phone has what was typed.
    void pesquisar();
    void limparPesquisa();
    // The device of the list's current row, by its key, before a question;
    // none while the list is closed or empty.
    std::optional<QString> aparelhoEscolhido();
    // After the answer: makes that device current again, wherever the list
    // has it now. When it has gone, tells the operator and ends the handler.
    void voltarAoAparelho(const std::optional<QString>& codigo);
    // Whether the operator may search and apply: not while the hourly run is on.
    void setLivre(bool livre);

signals:
    void pesquisaPedida();
    void aplicarTelefonesPedido();
    void aplicarEsseImeiPedido();
    // Ctrl+Delete on the device list.
    void apagarPedido();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Contexto& contexto_;
    db::Query qryLista;
    QWidget* Panel3 = nullptr; // the search bar
    QPushButton* Button1 = nullptr; // "PESQUISAR"
    QLabel* Label1 = nullptr; // what to type in Edit1
    QLineEdit* Edit1 = nullptr; // the guardian's name or phone to search for
    QPushButton* btnAplicarTelefones = nullptr; // every device's IMEI into the students
    QTableView* DBGrid1 = nullptr; // the device list
    QueryTableModel* DataSource1 = nullptr;
    QMenu* spin = nullptr; // the device list's context menu
    QAction* APLICARESSEIMEINOCADASTRODEALUNOS1 = nullptr; // the current device's IMEI into its students
};

} // namespace app
