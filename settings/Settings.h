#pragma once
// Settings under [Setting] of the settings file and interface texts of the text file
// (profile::kSettingsFile and profile::kTextFile, both relative to the working directory, the
// program's folder). Every call sees the file as it is at that moment (the profile layer keeps a
// parsed copy only while the file is unchanged). Plain C++, below every subsystem.

#include <cstdint>
#include <string>

// Only the first four characters of the value count; a missing or negative value reads 0.
int ReadIniInt(const std::string& key);
// Written as unsigned decimal text. False when the file could not be written.
bool WriteIniInt(const std::string& key, std::uint32_t value);
// At most 63 characters; empty when missing.
std::string ReadIniString(const std::string& key);
bool WriteIniString(const std::string& key, const std::string& value);
// The text of `key` in `section` of the text file; at most 199 characters; empty when missing.
std::string LoadUiText(const std::string& section, const std::string& key);
// The title of a menu-bar popup: the text of `key` in `section`, or `resourceTitle` when that text
// is missing or empty. An untitled popup is a blank sliver on the menu bar, and its items could not
// be reached.
std::string LoadPopupTitle(const std::string& section, const std::string& key,
                           const std::string& resourceTitle);
