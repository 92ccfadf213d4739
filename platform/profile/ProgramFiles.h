#pragma once
// The program's two .ini files, relative to the working directory (the program's folder). Every
// reader and writer of them names them through these constants: the settings access (settings/),
// the records' access times and password, and the device switches of the platform layers.

namespace profile {

// Settings ([Setting]), access times ([AccessTime]) and device switches ([Devices]).
inline constexpr const char* kSettingsFile = "./orvex.ini";
// Interface texts, one section per language.
inline constexpr const char* kTextFile = "./WinText.ini";

} // namespace profile
