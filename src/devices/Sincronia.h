#pragma once

#include "jobs/Historico.h"

// The IMEI job of the run without a window, which reads the cloud's device
// list whole only once a day. The list is national (hundreds of thousands of
// devices) and only the devices whose phone key matches a phone of this
// school can write its slots; the rest are read once and left alone.
//
// A full reading, as the window's all-devices action does, happens on the
// first run, once a day after it, and whenever what is remembered cannot be
// trusted (another cloud, a key column that changed, another school year,
// a table that shrank under the keys already seen). In between, each run asks for the devices
// that matched this school's phones at the last reading, and for every
// device whose key is above the highest seen less a margin; and first it
// asks for a fingerprint of those rows, and when that is what it was, the
// devices remembered are applied again without reading them; when only rows
// above the highest key seen changed, and none of them is this school's,
// only those are read (and the key and fingerprint of the rows that leave
// the margin). The phone keys
// of the school's guardians are remembered too: a key that was not there
// (a phone corrected at the school, a new enrolment) has its devices asked
// for at once, and they join the ones that matched. What still waits for
// the next full reading is a device read before that comes to match because
// its phone was edited in the cloud.
//
// When the cloud's administrator has given the table the phone key column
// (packaging/cloud/indices.sql), the full reading asks for exactly the
// devices whose phone key is one of the keys of this school's phones (a
// long list, sent once a day, not every hour) instead of the whole list.
// Where the script also made the cloud's table of each school's keys
// (devices/ChavesNaNuvem.h), none of the above: the school's rows there are
// rewritten when its keys change, and every run asks for a digest of the
// devices of those keys, reading them again when it changed. A device
// added, edited or deleted in the cloud counts at the next run. Where the
// script also keeps the summary of each school's devices, the run asks only
// for its line while it is what it was at the last reading.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
class ResultSet;
} // namespace db

namespace jobs {
class Andamento;
class Vez;
} // namespace jobs

namespace devices {

struct Aparelho;

// How the devices were read.
enum class ModoDeLeitura {
    Completa, // the whole list, as the window reads it
    Parcial, // the remembered devices and the new ones, read again
    Lembrada, // the fingerprint was unchanged: the remembered devices applied
    SemChave, // the cloud's table has no auto-increment key: the whole list, every time
    PorIndice, // the cloud has the phone key column: the devices of this school's phone keys, in place of
    // the whole list (every time where the table has no auto-increment key)
    Novos, // only devices registered since the last run changed, none of this school's: those alone read
    PelaTabelaDasChaves, // the cloud has the table of the schools' keys: the devices of this school's keys, read
    // because their digest (or the keys) changed
};

struct ResultadoDaSincronia {
    ModoDeLeitura leitura = ModoDeLeitura::Completa;
    std::size_t verificados = 0; // the devices applied
    std::size_t gravadas = 0; // the slots that changed
    // Of those, the ones that held another device's IMEI.
    std::vector<jobs::TrocaDeImei> trocas;
};

// Keys below the highest one seen by this much are read again at every run
// that reads rows. The cloud takes a device's key when the insert starts and
// shows the row when it commits, so a row may appear below a key already
// seen. A guardian's registration is one insert, committed at once; a
// thousand keys is more than the cloud's registrations of several hours
// (auto_increment_increment of a three-node cluster included), and costs
// nothing on the line: the rows count only when the fingerprint changes.
constexpr std::int64_t margemDeChaves = 1000;

// A full reading is due after this many hours.
constexpr int horasEntreLeiturasCompletas = 24;

// More new phone keys than this in one run (a new school year's
// enrolments) read the whole list instead of asking for their devices.
constexpr qsizetype maisChavesNovas = 200;

class Sincronia {
public:
    // The school's students of the year `ano` in `local`, the devices in
    // `nuvem`. `vez` is checked before each write.
    Sincronia(db::Connection& local, db::Connection& nuvem, QString ano, jobs::Andamento& andamento, jobs::Vez& vez);

    // Applies the devices, then remembers what it read. What is remembered
    // is written only after the slots: a run stopped before that leaves the
    // previous memory, or none, and the next run reads as much or more.
    ResultadoDaSincronia executar();

private:
    struct Lido {
        std::vector<Aparelho> aparelhos;
        std::vector<std::int64_t> chaves;
        std::vector<std::uint64_t> resumos; // empty for a full reading
    };
    struct Memoria {
        // The highest key seen; read through the table of the schools'
        // keys, which has no use for it, the fingerprint of the cloud's
        // summary of the school's devices at that reading (0: none).
        std::int64_t maiorChave = 0;
        QString completaEm;
        std::optional<std::int64_t> linhas;
        std::optional<std::uint64_t> resumo;
        std::vector<std::int64_t> chaves; // the devices that matched, in list order
        std::vector<Aparelho> aparelhos;
        QStringList chavesDaEscola; // the school's phone keys then, in order
    };

    QString chaveDaNuvem();
    bool temChaveDeTelefone();
    QStringList chavesDosTelefones();
    std::vector<std::int64_t> aparelhosDasChaves(const QString& chave, const QStringList& chaves);
    QString identidade(const QString& chave);
    bool prepararMemoria();
    std::optional<Memoria> lembrar(const QString& nuvem);
    std::optional<Memoria> lerMemoria(const QString& nuvem);
    Lido ler(const QStringList& sql, const QString& chave, bool comResumo);
    ResultadoDaSincronia completa(const QString& chave, const QString& nuvem, const QStringList& chavesDaEscola);
    // When what changed is only devices registered since the last reading,
    // none of them this school's (SincroniaNovos.cpp); nothing otherwise.
    std::optional<ResultadoDaSincronia> soOsNovos(const QString& chave, const QString& nuvem, const Memoria& memoria,
                                                  const db::ResultSet& resumo);
    // Through the cloud's table of the schools' keys (SincroniaTabelaDasChaves.cpp);
    // nothing where the table is not there or may not be written.
    std::optional<ResultadoDaSincronia> pelaTabelaDasChaves(const QString& chave);
    bool temTabelaDasChaves();
    QString cnpjDaEscola();
    void reescreverChaves(const QString& cnpj, const QStringList& chavesDaEscola, const QStringList* naNuvem);
    bool resumoConfere(const QString& cnpj, const QString& chave, const Memoria& memoria);
    std::int64_t impressaoDoResumo(const QString& cnpj);
    db::ResultSet comImpressao(const std::function<QString(bool)>& sql);
    void guardar(const QString& nuvem, const Memoria& memoria);

    db::Connection& local_;
    db::Connection& nuvem_;
    QString ano_;
    jobs::Andamento& andamento_;
    jobs::Vez& vez_;
    // Whether the memory's tables can be read and written here.
    bool memoriaDisponivel_ = true;
    // Whether the cloud has the phone key column: the full reading is then
    // the devices of this school's phone keys.
    bool porIndice_ = false;
    // Whether the cloud may keep the summary of each school's devices (the
    // index script's): false once a question of it failed.
    bool resumoDosAparelhos_ = true;
    // Whether its triggers are read through the index script's view (a
    // school's own cloud user does not see them): false once it failed.
    bool pelaView_ = true;
};

} // namespace devices
