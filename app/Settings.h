#pragma once
// Settings under [Setting] of "./orvex.ini" and interface texts of "./WinText.ini", both relative
// to the working directory (the program's folder). Every call reads or writes the file afresh.

#include <cstdint>
#include <string>

// Only the first four characters of the value count; a missing or negative value reads 0.
int ReadIniInt(const std::string& key);
// Written as unsigned decimal text. False when the file could not be written.
bool WriteIniInt(const std::string& key, std::uint32_t value);
// At most 63 characters; empty when missing.
std::string ReadIniString(const std::string& key);
bool WriteIniString(const std::string& key, const std::string& value);
// The text of `key` in `section` of "./WinText.ini"; at most 199 characters; empty when missing.
std::string LoadUiText(const std::string& section, const std::string& key);
