#pragma once

#include <QStringList>

namespace jobs {

// What a job shows while it runs, and where it lets the program breathe: the
// window's gauges, labels and lists, or the console of a run without one.
class Andamento {
public:
    virtual ~Andamento() = default;

    // The gauge runs from 0 to `total`, and stands at `posicao`.
    virtual void inicio(int total) = 0;
    virtual void posicao(int posicao) = 0;
    // What is being sent now, a line per label.
    virtual void rotulos(const QStringList& linhas) = 0;
    // A statement the server refused, line by line, for the operator to see.
    virtual void recusada(const QStringList& comando) = 0;
    // Lets the program handle what waits for it (a repaint, a click) during
    // a long job. Raises SilentAbort when the job must end: its window closed.
    virtual void eventos() = 0;
};

// Shows nothing and never stops a job.
class SemAndamento : public Andamento {
public:
    void inicio(int) override {}
    void posicao(int) override {}
    void rotulos(const QStringList&) override {}
    void recusada(const QStringList&) override {}
    void eventos() override {}
};

} // namespace jobs
