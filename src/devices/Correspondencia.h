#pragma once

#include "devices/Aparelhos.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace devices {

// One enrolment of the school year as the matching sees it: the student, the
// three slots as they are, and each guardian's phones (NULL ones left out).
struct Matricula {
    QString codcli;
    std::array<QString, 3> imeis;
    std::array<QStringList, 3> telefones;
};

// Finds, for a phone key, the first enrolment (in list order) with a phone of
// one guardian whose key it is (text::ChaveTelefoneCadastrado): what the
// matching statement's first row would be. The empty key finds none.
class IndiceDeTelefones {
public:
    IndiceDeTelefones(const std::vector<Matricula>& matriculas, std::size_t responsavel);
    std::optional<std::size_t> primeira(const QString& chave) const;

private:
    QHash<QString, std::size_t> primeiraPorChave_;
};

struct Aparelho {
    QString imei;
    QString tel;
};

// Whether the device has an IMEI to write. One without is skipped: writing
// an empty IMEI would unlink the device a guardian had linked.
bool temImei(const Aparelho& aparelho);

// A slot whose content changes: the enrolment row that carries it, which
// guardian, and the IMEI it ends up with.
struct Gravacao {
    std::size_t matricula;
    std::size_t responsavel;
    QString imei;
};

// Every device in list order, each writing its IMEI into the slots of the
// first matching enrolment of each guardian, later devices over earlier
// ones: the slots that end up different from what they hold now.
std::vector<Gravacao> planejarGravacoes(const std::vector<Matricula>& matriculas,
                                        const std::vector<Aparelho>& aparelhos);

// For each device, whether its phone key matches a phone of any guardian of
// these enrolments, IMEI or not: the devices that can write this school's
// slots, now or once their IMEI is filled in.
std::vector<bool> casamComAlgumTelefone(const std::vector<Matricula>& matriculas,
                                        const std::vector<Aparelho>& aparelhos);

} // namespace devices
