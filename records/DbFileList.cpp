/*
 * Extracts one path from the list's packed 128-byte slots as a string.
 */
#include "records/DbFileList.h"

#include <cstring>

std::string DbFileList::Path(std::size_t index) const {
    if (index >= count || (index + 1) * kPathBytes > paths.size()) {
        return {};
    }
    const char* slot = paths.data() + index * kPathBytes;
    // A slot holding no NUL yields all 128 bytes.
    const void* nul = std::memchr(slot, '\0', kPathBytes);
    return std::string(slot,
                       nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - slot) : kPathBytes);
}
