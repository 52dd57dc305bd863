#pragma once

// What the window gives the parts it is made of: its connections, its boxes,
// the school year in its header, and its way of running a handler.

#include <QString>

#include <functional>

namespace db {
class Connection;
} // namespace db

namespace program {
class Dialogs;
} // namespace program

namespace app {

class Contexto {
public:
    virtual db::Connection& conexaoLocal() = 0;
    virtual db::Connection& conexaoRemota() = 0;
    virtual program::Dialogs& dialogos() = 0;
    // The school year every job works on, as the header shows it.
    virtual QString periodoLetivo() const = 0;
    // False once the window has closed (reading then would connect again),
    // and while a job waits for answers on the local session.
    virtual bool podeLer() = 0;
    // Runs a handler as the event loop would: what it raises is shown.
    virtual void guarded(const std::function<void()>& handler) = 0;

protected:
    ~Contexto() = default;
};

} // namespace app
