#pragma once
// The private elements of group 0021 that hold a picture's edit history, and their entries in the
// toolkit's global data dictionary.
#include <cstdint>

inline constexpr std::uint16_t kHistoryGroup = 0x0021;
inline constexpr std::uint16_t kModifyInfoElement = 0x0010; // LO
inline constexpr std::uint16_t kSaveNumElement = 0x2001;    // UL
inline constexpr int kHistoryTriplets = 15;                 // triplets the dictionary knows
inline constexpr int kPrivateDictionaryEntries = 2 + 3 * kHistoryTriplets;
inline constexpr const char* kModifyInfoText = "Orvex corporation change Info";

// Save i: SaveTime (DA), ActionNum (UL), ActionDesc (US, four values an action).
constexpr std::uint16_t SaveTimeElement(int i) {
    return static_cast<std::uint16_t>(0x2002 + 3 * i);
}
constexpr std::uint16_t ActionNumElement(int i) {
    return static_cast<std::uint16_t>(0x2003 + 3 * i);
}
constexpr std::uint16_t ActionDescElement(int i) {
    return static_cast<std::uint16_t>(0x2004 + 3 * i);
}

// Adds the 47 entries to the toolkit's global data dictionary, once per process and only where an
// entry of that tag without private creator is not already there. Returns whether the toolkit's
// data dictionary is loaded; when it is not, prints the toolkit's warning on the error stream.
bool PrepareDataDictionary();
