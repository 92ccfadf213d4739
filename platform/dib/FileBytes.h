#pragma once
// Reading and writing whole files, with every step checked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dib {

// The bytes of a regular file of at most `maxBytes`; nothing when it cannot be read whole.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes);

// Writes the pieces one after the other; on any failure the partial file is removed.
bool WriteFilePieces(const std::string& path,
                     const std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces);

} // namespace dib
