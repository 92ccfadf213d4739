#pragma once
// Letter case of UTF-8 texts, for comparisons that ignore it beyond ASCII.

#include <string>
#include <string_view>

namespace db {

// The text with every letter in its lower-case form (Unicode simple case mapping: "ÅNGSTRÖM"
// gives "ångström"). Bytes that are not valid UTF-8 stay as they are.
std::string FoldCase(std::string_view utf8);

// True when the text holds only ASCII characters, whose case the columns' own collation ignores.
bool IsAscii(std::string_view text);

} // namespace db
