#pragma once

#include <QStringList>

namespace cycle {

// Whether the command line asks for the run without a window, its help, or
// anything else the window does not take.
bool wantsHeadless(int argc, char* argv[]);

// One unattended run without a window, for a scheduler: the window's
// start-up, then the three publishing jobs, with progress on standard output
// and errors on standard error. Returns the process's exit code.
int runHeadless(const QStringList& arguments);

} // namespace cycle
