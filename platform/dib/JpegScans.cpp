#include "platform/dib/JpegScans.h"

#include <algorithm>
#include <cstring>

namespace dib {
namespace {

// The stream's bytes in order, across its pieces.
class StreamCursor {
public:
    StreamCursor(JpegBytes first, const NextJpegBytes& next) : m_piece(first), m_next(next) {}

    std::optional<std::uint8_t> Byte() {
        if (!Fill())
            return std::nullopt;
        const std::uint8_t b = m_piece.front();
        m_piece = m_piece.subspan(1);
        return b;
    }

    bool Skip(std::size_t count) {
        while (count > 0) {
            if (!Fill())
                return false;
            const std::size_t n = std::min(count, m_piece.size());
            m_piece = m_piece.subspan(n);
            count -= n;
        }
        return true;
    }

    // Moves past the next 0xFF byte; false where the data ends first.
    bool PastNextFF() {
        for (;;) {
            if (!Fill())
                return false;
            const void* found = std::memchr(m_piece.data(), 0xFF, m_piece.size());
            if (found == nullptr) {
                m_piece = {};
                continue;
            }
            m_piece =
                m_piece.subspan(std::size_t(static_cast<const std::uint8_t*>(found) - m_piece.data()) + 1);
            return true;
        }
    }

private:
    bool Fill() {
        while (m_piece.empty()) {
            const std::optional<JpegBytes> more = m_next ? m_next() : std::nullopt;
            if (!more)
                return false;
            m_piece = *more;
        }
        return true;
    }

    JpegBytes m_piece;
    const NextJpegBytes& m_next;
};

// The code of the next marker, as the decoder finds it after a segment or in entropy-coded data: the
// first 0xFF that fill bytes (more 0xFF) may follow and then a byte other than the 0 that stuffs a
// data byte of 0xFF. Bytes before it are entropy-coded data, or garbage that the decoder passes over.
std::optional<std::uint8_t> NextMarker(StreamCursor& in) {
    for (;;) {
        if (!in.PastNextFF())
            return std::nullopt;
        std::optional<std::uint8_t> code;
        do
            code = in.Byte();
        while (code == 0xFF);
        if (code != 0x00)
            return code;
    }
}

enum class MarkerKind {
    Alone,   // no segment: a restart marker or the temporary marker 01
    Segment, // a length, then what it counts
    Stop,    // the decoder goes no further: end of image, a second start of image, or a marker it refuses
};

MarkerKind KindOf(std::uint8_t code) {
    if ((code >= 0xD0 && code <= 0xD7) || code == 0x01)
        return MarkerKind::Alone;
    if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) // application segments and comments
        return MarkerKind::Segment;
    switch (code) {
    case 0xC0: // frames the decoder takes
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xC4: // Huffman tables
    case 0xCC: // arithmetic conditioning
    case 0xDA: // start of scan
    case 0xDB: // quantisation tables
    case 0xDC: // number of lines
    case 0xDD: // restart interval
        return MarkerKind::Segment;
    default:
        return MarkerKind::Stop;
    }
}

bool IsStartOfFrame(std::uint8_t code) {
    return (code >= 0xC0 && code <= 0xC3) || (code >= 0xC9 && code <= 0xCB);
}

} // namespace

int JpegScanCount(JpegBytes first, const NextJpegBytes& next, int limit) {
    StreamCursor in(first, next);
    if (in.Byte() != 0xFF || in.Byte() != 0xD8)
        return 0;
    int scans = 0;
    bool sawFrame = false;
    while (scans <= limit) {
        const std::optional<std::uint8_t> code = NextMarker(in);
        if (!code)
            break;
        const MarkerKind kind = KindOf(*code);
        if (kind == MarkerKind::Stop || (IsStartOfFrame(*code) && sawFrame))
            break; // the decoder refuses a second frame header
        if (kind == MarkerKind::Alone)
            continue;
        const std::optional<std::uint8_t> high = in.Byte();
        const std::optional<std::uint8_t> low = in.Byte();
        if (!high || !low)
            break;
        // A length of less than 2 skips nothing, for the decoder too.
        const std::size_t length = std::size_t{*high} << 8 | *low;
        sawFrame = sawFrame || IsStartOfFrame(*code);
        if (*code == 0xDA)
            ++scans;
        if (length > 2 && !in.Skip(length - 2))
            break;
    }
    return scans;
}

} // namespace dib
