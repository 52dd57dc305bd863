#pragma once

#include "Phones.h"
#include "School.h"

namespace generator {

// A few families and devices on top of the random ones, so that every school
// holds the cases where matching devices to students goes wrong most easily:
// one phone that is the father's of one student and the mother's of another;
// a device with a short key that ends two different phones; students 2 and
// 10 sharing a guardian's phone (10 comes first as text); a student enrolled
// twice in the year; a student enrolled only in the year before, with the
// same phone as a student of this year; devices competing for one slot, the
// last of them with a blank IMEI; and devices on the landlines (telemppai,
// telampmae, resp_fone). Schools of fewer than ten students, or without
// devices, get none of them.
void addMatchingCases(School& school, PhoneBook& phones);

} // namespace generator
