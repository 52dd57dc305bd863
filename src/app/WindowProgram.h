#pragma once

class QApplication;

namespace app {

// The program with its window: started against the settings found for it,
// until the window closes or asks the program to end. Returns the process's
// exit code.
int runWindow(QApplication& application);

} // namespace app
