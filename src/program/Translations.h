#pragma once

class QCoreApplication;

namespace program {

// Makes the program Brazilian Portuguese throughout: the default locale (the
// date picker's calendar, month and day names) and Qt's own texts (the
// standard buttons of the boxes, the edits' menus) from Qt's translations.
// They are looked for in a "translations" folder beside the executable first,
// as an installed Windows copy has them, then where Qt keeps its own. Returns
// false when none was found; the program then shows Qt's texts in English.
bool usePortuguese(QCoreApplication& application);

} // namespace program
