/*
 * Reads a regular file whole into memory, sized by fstat before the read, and writes a file from a
 * list of byte pieces. Each step's result is checked, so neither hands back partial data nor
 * leaves a partial file.
 */
#include "platform/dib/FileBytes.h"

#include <cstdio>
#include <sys/stat.h>

namespace dib {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::nullopt;
    struct stat st {};
    // The size is taken from the open descriptor, so it belongs to the file actually read; a pipe
    // or device is refused because its size says nothing.
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        std::fclose(f);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    // An empty file skips fread and still counts as read whole.
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    const bool ok = got == bytes.size() && !std::ferror(f);
    std::fclose(f);
    if (!ok)
        return std::nullopt;
    return bytes;
}

bool WriteFilePieces(const std::string& path,
                     const std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = true;
    for (const auto& [data, size] : pieces)
        if (size > 0 && std::fwrite(data, 1, size, f) != size) {
            ok = false;
            break;
        }
    // The flush surfaces write errors still held in the buffer.
    if (std::fflush(f) != 0 || std::ferror(f))
        ok = false;
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

} // namespace dib
