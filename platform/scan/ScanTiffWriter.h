#pragma once
// Writes the lines of a scan as a TIFF file: grey of 1 bit (1 = black, min-is-white), 8 or 16 bits
// (min-is-black), colour of 8 or 16 bits per sample, and colour of 1 bit per sample expanded to
// 8 bits. Lines arrive in the scanner's layout (SANE's: 16-bit samples in host order; 1-bit colour
// as one byte each of red, green and blue per 8 pixels). The file is written under a temporary
// name in the target's folder and renamed over the target only by Commit (platform/fileio's
// AtomicFile: a replaced file keeps its permissions, a new one gets 0666 less the umask).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fileio {
class AtomicFile;
}

enum class ScanFrameFormat { Gray, Rgb };

struct ScanImageFormat {
    ScanFrameFormat format = ScanFrameFormat::Gray;
    int depth = 8;             // 1, 8 or 16 bits per sample
    std::int32_t width = 0;    // pixels per line
    std::size_t lineBytes = 0; // bytes per line as delivered (may hold padding)
    double dpi = 0;            // 0 when unknown

    // Bytes of one line without padding; 0 for a format that cannot be written.
    std::size_t MinimumLineBytes() const;
};

class ScanTiffWriter {
public:
    // Largest side accepted (a 1200 dpi scan of 1.4 m).
    static constexpr std::int32_t kMaxSide = 65000;

    // Null when the format cannot be written or the temporary file cannot be made.
    static std::unique_ptr<ScanTiffWriter> Create(const std::string& path, const ScanImageFormat& format);
    ~ScanTiffWriter(); // removes the temporary file unless committed
    ScanTiffWriter(const ScanTiffWriter&) = delete;
    ScanTiffWriter& operator=(const ScanTiffWriter&) = delete;

    // One line of `format.lineBytes` bytes.
    bool WriteLine(const std::uint8_t* line);
    // Finishes the file and renames it over the target; false (and no file) when no line was
    // written or any write failed.
    bool Commit();
    std::int32_t LinesWritten() const { return m_lines; }

private:
    ScanTiffWriter(std::unique_ptr<fileio::AtomicFile> file, void* tiff, const ScanImageFormat& format);

    std::unique_ptr<fileio::AtomicFile> m_file;
    void* m_tiff; // TIFF*, kept out of this header
    ScanImageFormat m_format;
    std::vector<std::uint8_t> m_row;
    std::int32_t m_lines = 0;
    bool m_failed = false;
    bool m_committed = false;
};
