#pragma once
// Fixed-width text fields of the records: NUL-padded bytes; a value of full width has no NUL.

#include <cstddef>
#include <string>
#include <string_view>

// The field's bytes up to the first NUL, at most `width` of them.
std::string FieldToString(const char* field, std::size_t width);
template <std::size_t N> std::string FieldToString(const char (&field)[N]) {
    return FieldToString(field, N);
}

// Copies at most `width` bytes of `text` into the field and zero-fills the rest. The cut never
// splits a UTF-8 sequence; a text of `width` bytes or more fills as much of the field as it can.
void CopyToField(char* field, std::size_t width, std::string_view text);
template <std::size_t N> void CopyToField(char (&field)[N], std::string_view text) {
    CopyToField(field, N, text);
}
