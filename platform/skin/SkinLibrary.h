#pragma once
// The skin library's three entries. The program calls them at fixed points (at exit, around the
// New Study, Edit Pictures and Play dialogs); they change nothing, so the program looks the same with
// or without a skin.

#include <string_view>

namespace skin {

// Ordinal 2, without arguments: called once at exit, before the database closes.
void SkinOrdinal2();
// Ordinal 8 with a window kind ("Dialog"): called when the New Study dialog is built and when the
// Edit Pictures dialog closes.
void SkinOrdinal8(std::string_view kind);
// Ordinal 10, without arguments: called when the Edit Pictures and Play dialogs are built and when the
// New Study dialog ends.
void SkinOrdinal10();

} // namespace skin
