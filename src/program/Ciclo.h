#pragma once

#include "jobs/Historico.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace db {
class Connection;
} // namespace db

namespace jobs {
class Andamento;
class Vez;
} // namespace jobs

namespace devices {
struct ResultadoDaSincronia;
} // namespace devices

namespace announcements {
struct ResultadoDasLeituras;
} // namespace announcements

namespace grades {
class Publicacao;
} // namespace grades

namespace program {

// What a face of the program does around the hourly jobs: where each job
// shows its progress, what it tells of each job's result, and what it does
// between two jobs.
class Acompanhamento {
public:
    virtual ~Acompanhamento() = default;

    // Where the job about to start shows its progress.
    virtual jobs::Andamento& andamento(jobs::Etapa etapa) = 0;
    // Before each job, and between the upload and the read dates: a run
    // asked to stop stops here.
    virtual void antes(jobs::Etapa) {}
    virtual void antesDasLeituras() {}
    // After each job: the window's pause.
    virtual void depois(jobs::Etapa) {}

    // What each job did. The upload and the publication are told also when
    // they stop midway, before what stopped them goes on up.
    virtual void aparelhos(const devices::ResultadoDaSincronia&) {}
    // The slots the devices' job took from one device for another.
    virtual void trocas(const std::vector<jobs::TrocaDeImei>&) {}
    // `enviados` of the `pendentes` the upload found.
    virtual void comunicados(std::size_t /*enviados*/, std::size_t /*pendentes*/) {}
    virtual void leituras(const announcements::ResultadoDasLeituras&) {}
    virtual void notas(const grades::Publicacao&) {}
};

// The hourly run's jobs, in their order: the devices' IMEIs into the
// students (this school's devices and the new ones; the whole national list
// once a day), the pending announcements and the read dates since the last
// run, then the school year's grades. Each job's result goes into the run's
// record as soon as it is done. What a job raises ends the sequence there.
class Ciclo {
public:
    // `diasDeLeitura`: the days whose announcements' reads are asked for
    // (Settings::diasDeLeitura).
    Ciclo(db::Connection& local, db::Connection& nuvem, QString periodo, QString arquivoAntigoEmVoo, jobs::Vez& vez,
          jobs::Execucao& execucao, Acompanhamento& acompanhamento, int diasDeLeitura = 30);

    void executar();

    // The jobs one by one, as executar() runs them.
    void aparelhos();
    // The upload, then the read dates.
    void comunicados();
    void notas();

    // The job running, or the one the sequence stopped in.
    jobs::Etapa etapa() const { return etapa_; }

private:
    void comecar(jobs::Etapa etapa);

    db::Connection& local_;
    db::Connection& nuvem_;
    QString periodo_;
    QString arquivoAntigoEmVoo_;
    jobs::Vez& vez_;
    jobs::Execucao& execucao_;
    Acompanhamento& acompanhamento_;
    int diasDeLeitura_;
    jobs::Etapa etapa_ = jobs::Etapa::Imeis;
};

} // namespace program
