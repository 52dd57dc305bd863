#pragma once

#include <QString>

namespace app {

// The window is drawn for Tahoma at 11 pixels. Where the system has no
// Tahoma, a face made to its metrics is loaded for this program alone: a
// "fonts" folder beside the executable first, then Wine's free Tahoma
// (Debian's fonts-wine). Returns the family the window's font resolves to
// afterwards, so that a caller can tell when neither was found.
QString provideTahoma();

} // namespace app
