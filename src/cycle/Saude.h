#pragma once

// peraluz --saude: the school's hourly runs in one line, the way monitoring
// tools (Nagios, Icinga, Zabbix, a cron mail) read a check: "PERALUZ OK - ...",
// "PERALUZ WARNING - ...", "PERALUZ CRITICAL - ..." or "PERALUZ UNKNOWN - ...",
// and the exit code those tools give each word.

#include "jobs/Historico.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace cycle {

// The monitoring tools' own codes, not the run's (see ExitCode).
enum class Estado : int { Ok = 0, Alerta = 1, Critico = 2, Desconhecido = 3 };

struct Saude {
    Estado estado = Estado::Desconhecido;
    QString linha; // "PERALUZ OK - última execução ...", one line
};

// How long the school may go without a run that ended well.
inline constexpr qint64 horasSemConcluir = 3;
// Failed runs in a row that make it critical.
inline constexpr int falhasCriticas = 3;

// The runs newest first, as jobs::ultimasExecucoes gives them, judged at
// `agora` on the server's clock: critical when no run ended well in the last
// three hours or the last three failed, warning after one failure, ok
// otherwise. Runs still going are not counted either way.
Saude avaliarSaude(const std::vector<jobs::ExecucaoRegistrada>& execucoes, const QDateTime& agora);

// The verdict when the record cannot be read.
Saude saudeDesconhecida(const QString& motivo);

// Reads the record of the school's database, prints the line on standard
// output and returns its code.
int mostrarSaude();

} // namespace cycle
