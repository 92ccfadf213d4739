/*
 * Reads and writes the records' fixed-width, NUL-padded text fields; reading stops at the first
 * NUL or at the width.
 */
#include "records/FieldText.h"

#include "platform/profile/PrivateProfile.h"

#include <cstring>

std::string FieldToString(const char* field, std::size_t width) {
    const void* nul = std::memchr(field, '\0', width);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
    return std::string(field, length);
}

void CopyToField(char* field, std::size_t width, std::string_view text) {
    const std::size_t length = text.size() <= width ? text.size() : profile::Utf8CutLength(text, width);
    std::memcpy(field, text.data(), length);
    // Zero-fills the tail so that no stale bytes follow the text.
    std::memset(field + length, 0, width - length);
}
