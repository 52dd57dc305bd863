#pragma once

#include "Random.h"

#include <cstdint>
#include <string>

namespace generator {

// A phone number: the area code and the line's last eight digits, which
// are what Peraluz compares (a mobile has a 9 before them).
struct Phone {
    std::string area;
    std::string line; // eight digits
    bool mobile = true;
};

// Numbers that no other call of the same object handed out, so that a
// device matches exactly the guardians it was made for.
class PhoneBook {
public:
    explicit PhoneBook(std::uint64_t seed);
    Phone mobile(Random& random);
    Phone landline(Random& random);

private:
    std::uint64_t mobiles_ = 0;
    std::uint64_t landlines_ = 0;
    std::uint64_t offset_;
};

// How the school's office typed a number over the years. Most ways keep the
// last eight digits together once hyphens are gone, so Peraluz finds them;
// a few (spaces, dots) do not, and `found` says which.
struct Typed {
    std::string text;
    bool found;
};
Typed typedAtSchool(const Phone& phone, Random& random);

// How the guardians' app stored the number the guardian typed.
std::string typedInApp(const Phone& phone, Random& random);

} // namespace generator
