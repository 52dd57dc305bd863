#pragma once

#include "School.h"

#include <ostream>

namespace generator {

// The school's own database: its rows, after the two announcement columns
// that Peraluz adds at start-up.
void writeLocal(const School& school, std::ostream& out);

// The cloud database: the devices that guardians registered, and the grades
// that another school published there.
void writeCloud(const School& school, std::ostream& out);

} // namespace generator
