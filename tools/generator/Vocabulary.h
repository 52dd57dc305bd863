#pragma once

#include <string>
#include <vector>

namespace generator::words {

// Names as a school's office types them: capitals, accents and all.
const std::vector<std::string>& boysNames();
const std::vector<std::string>& girlsNames();
const std::vector<std::string>& surnames();

// Class levels from the first year to the last of secondary school.
const std::vector<std::string>& levels();
const std::vector<std::string>& subjects();

// Announcement texts; "%s" stands for the student's first name.
const std::vector<std::string>& announcements();

// Type allocation codes of phones common in Brazil: an IMEI's first 8 digits.
const std::vector<std::string>& allocationCodes();

} // namespace generator::words
