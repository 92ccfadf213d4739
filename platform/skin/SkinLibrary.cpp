#include "platform/skin/SkinLibrary.h"

namespace skin {

// No skin is applied: the entries exist so that their call sites stay as they are.
void SkinOrdinal2() {}
void SkinOrdinal8(std::string_view) {}
void SkinOrdinal10() {}

} // namespace skin
