/*
 * Turns scanner lines into an uncompressed TIFF file with contiguous samples and a top-left
 * origin, written through a temporary AtomicFile. Create checks the format, opens libtiff on a
 * copy of the temporary file's descriptor and sets the tags. WriteLine converts each line into
 * m_row and appends it as the next scanline. Commit flushes, closes libtiff and renames the file,
 * after which every further call fails. A writer destroyed without a commit closes libtiff and
 * leaves AtomicFile to remove the temporary file.
 */
#include "platform/scan/ScanTiffWriter.h"

#include "platform/fileio/AtomicFile.h"

#include <tiffio.h>

#include <cstring>
#include <unistd.h>

namespace {

TIFF* AsTiff(void* p) {
    return static_cast<TIFF*>(p);
}

// libtiff reports through handlers that print to stderr by default; a failed write is reported
// by the return values here, so its texts are not needed.
void Silent(const char*, const char*, va_list) {}

} // namespace

std::size_t ScanImageFormat::MinimumLineBytes() const {
    if (width <= 0 || width > ScanTiffWriter::kMaxSide)
        return 0;
    const auto w = static_cast<std::size_t>(width);
    // Bytes that hold 8 one-bit pixels each, rounded up: a width of 10 gives 2.
    const std::size_t groups = (w + 7) / 8;
    const std::size_t channels = format == ScanFrameFormat::Rgb ? 3 : 1;
    switch (depth) {
    case 1:
        return groups * channels;
    case 8:
        return w * channels;
    case 16:
        return w * channels * 2;
    default:
        return 0;
    }
}

std::unique_ptr<ScanTiffWriter> ScanTiffWriter::Create(const std::string& path,
                                                       const ScanImageFormat& format) {
    // Padding beyond the minimum is accepted and ignored. A shorter line or an unwritable format
    // is refused before any file is made.
    if (format.MinimumLineBytes() == 0 || format.lineBytes < format.MinimumLineBytes())
        return nullptr;
    TIFFSetErrorHandler(Silent);
    TIFFSetWarningHandler(Silent);

    auto file = std::make_unique<fileio::AtomicFile>(path);
    if (!file->Ok())
        return nullptr;
    // libtiff closes the descriptor it is given; the temporary file keeps its own for the commit.
    const int fd = ::dup(file->Descriptor());
    if (fd < 0)
        return nullptr;
    TIFF* tiff = TIFFFdOpen(fd, file->TempPath().c_str(), "w");
    if (tiff == nullptr) {
        ::close(fd);
        return nullptr;
    }
    const bool rgb = format.format == ScanFrameFormat::Rgb;
    // 1-bit colour is stored as 8-bit samples, because WriteLine expands each bit to 0 or 255.
    const int bits = rgb && format.depth == 1 ? 8 : format.depth;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(format.width));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 rgb ? PHOTOMETRIC_RGB
                     : (format.depth == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (format.dpi > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(format.dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(format.dpi));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    return std::unique_ptr<ScanTiffWriter>(new ScanTiffWriter(std::move(file), tiff, format));
}

ScanTiffWriter::ScanTiffWriter(std::unique_ptr<fileio::AtomicFile> file, void* tiff,
                               const ScanImageFormat& format)
    : m_file(std::move(file)), m_tiff(tiff), m_format(format) {
    const bool expand = format.format == ScanFrameFormat::Rgb && format.depth == 1;
    // m_row holds one output line. For 1-bit colour that is three bytes per pixel (a width of 10
    // gives 30); otherwise it is the minimum line, so the memcpy in WriteLine drops any padding.
    m_row.resize(expand ? static_cast<std::size_t>(format.width) * 3 : format.MinimumLineBytes());
}

ScanTiffWriter::~ScanTiffWriter() {
    if (m_tiff != nullptr)
        TIFFClose(AsTiff(m_tiff));
    // m_file removes the temporary file unless it was committed.
}

bool ScanTiffWriter::WriteLine(const std::uint8_t* line) {
    if (m_failed || m_tiff == nullptr || line == nullptr)
        return false;
    if (m_format.format == ScanFrameFormat::Rgb && m_format.depth == 1) {
        // One byte of red, green and blue for each 8 pixels, most significant bit first.
        for (std::int32_t x = 0; x < m_format.width; ++x) {
            const std::size_t group = static_cast<std::size_t>(x) / 8;
            // Pixel 9 falls in group 1 at bit 6, so its red comes from bit 6 of line[3], green
            // from line[4] and blue from line[5].
            const int bit = 7 - x % 8;
            for (std::size_t c = 0; c < 3; ++c)
                m_row[static_cast<std::size_t>(x) * 3 + c] = ((line[group * 3 + c] >> bit) & 1) ? 255 : 0;
        }
    } else {
        std::memcpy(m_row.data(), line, m_row.size());
    }
    // The row number is the count of lines already written, so rows go out strictly in order.
    // After one failure, every later line and the commit are refused.
    if (TIFFWriteScanline(AsTiff(m_tiff), m_row.data(), static_cast<std::uint32_t>(m_lines), 0) < 0) {
        m_failed = true;
        return false;
    }
    ++m_lines;
    return true;
}

bool ScanTiffWriter::Commit() {
    if (m_committed || m_tiff == nullptr)
        return false;
    // Libtiff is closed even on failure, so its descriptor is released before the temporary file
    // is committed or dropped.
    const bool ok = !m_failed && m_lines > 0 && TIFFFlush(AsTiff(m_tiff)) == 1;
    TIFFClose(AsTiff(m_tiff));
    m_tiff = nullptr;
    // A failed rename leaves m_committed false, but m_tiff is now null, so every later call still
    // returns false.
    if (!ok || !m_file->Commit())
        return false;
    m_committed = true;
    return true;
}
