#pragma once

#include <QDialog>

class QLabel;

namespace program {
struct RetratoDoAluno;
}

namespace app {

// One student's picture (program::retratoDoAluno), as the office reads it to
// a guardian on the phone: the sentence first, then the phones, devices and
// slots, the grades and the announcements. Every text is shown as the
// characters it has: it comes from the servers.
class DialogoDoAluno : public QDialog {
    Q_OBJECT
public:
    DialogoDoAluno(const program::RetratoDoAluno& retrato, QWidget* parent);

private:
    QLabel* parte(const char* nome, const QString& texto);

    QLabel* motivoDoAluno = nullptr; // the sentence for the guardian
    QLabel* dadosDoAluno = nullptr; // code, name, enrolment
    QLabel* telefonesDoAluno = nullptr; // each guardian's phones, devices and slot
    QLabel* notasDoAluno = nullptr;
    QLabel* comunicadosDoAluno = nullptr;
};

} // namespace app
