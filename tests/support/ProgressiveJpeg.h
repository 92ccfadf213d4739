#pragma once
// Progressive JPEG streams made byte by byte, as small as a frame's scans can be coded: what a hostile
// file does to make the decoder allocate for a huge frame, or pass over every block many times, from
// a few kilobytes. Every code is a single bit, so the data of a DC scan is a bit a block, and an AC
// scan ends runs of 32767 empty blocks in 15 bits each.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ProgressiveComponent {
    int h = 1; // sampling factors
    int v = 1;
    bool dcCoded = true; // whether a DC scan codes its blocks
};

struct ProgressiveStreamSpec {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<ProgressiveComponent> components = {{}};
    int acScans = 0; // AC first scans of the first component, each of empty-block runs alone
};

namespace progressivejpeg {

inline std::string Segment(std::uint8_t marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

// A Huffman table of class `tableClass` holding one code, of length 1, for `symbol`.
inline std::string OneCodeTable(std::uint8_t tableClass, std::uint8_t symbol) {
    std::string table(1, static_cast<char>(tableClass << 4));
    table += '\x01';
    table += std::string(15, '\0');
    table += static_cast<char>(symbol);
    return table;
}

// A scan header of component `id`, table 0, for coefficients `first` to `last`.
inline std::string ScanHeader(std::uint8_t id, std::uint8_t first, std::uint8_t last) {
    return Segment(0xDA, std::string{'\x01', static_cast<char>(id), '\0', static_cast<char>(first),
                                     static_cast<char>(last), '\0'});
}

// `bits` (most significant first, padded with ones) as entropy-coded bytes, a 0 stuffed after each 0xFF.
inline std::string Entropy(const std::vector<bool>& bits) {
    std::string out;
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        unsigned byte = 0;
        for (std::size_t b = 0; b < 8; ++b)
            byte = byte << 1 | (at + b < bits.size() ? unsigned(bits[at + b]) : 1u);
        out += static_cast<char>(byte);
        if (byte == 0xFF)
            out += '\0';
    }
    return out;
}

} // namespace progressivejpeg

// The blocks of a component across and down, as a scan of it alone codes them.
inline std::uint64_t ComponentBlocks(const ProgressiveStreamSpec& spec, const ProgressiveComponent& c) {
    int maxH = 1;
    int maxV = 1;
    for (const ProgressiveComponent& other : spec.components) {
        maxH = std::max(maxH, other.h);
        maxV = std::max(maxV, other.v);
    }
    const auto blocks = [](std::uint64_t side, int factor, int maxFactor) {
        const std::uint64_t samples =
            (side * std::uint64_t(factor) + std::uint64_t(maxFactor) - 1) / maxFactor;
        return (samples + 7) / 8;
    };
    return blocks(spec.width, c.h, maxH) * blocks(spec.height, c.v, maxV);
}

// The stream: a frame header of `spec`, DC scans of the components so marked (every difference 0),
// then `spec.acScans` AC scans of the first component that code every block empty.
inline std::string ProgressiveStream(const ProgressiveStreamSpec& spec) {
    using namespace progressivejpeg;
    std::string frame{'\x08',
                      static_cast<char>(spec.height >> 8),
                      static_cast<char>(spec.height & 0xFF),
                      static_cast<char>(spec.width >> 8),
                      static_cast<char>(spec.width & 0xFF),
                      static_cast<char>(spec.components.size())};
    for (std::size_t c = 0; c < spec.components.size(); ++c)
        frame += {static_cast<char>(c + 1),
                  static_cast<char>(spec.components[c].h << 4 | spec.components[c].v), '\0'};
    std::string stream = "\xFF\xD8";
    stream += Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    stream += Segment(0xC2, frame);
    stream += Segment(0xC4, OneCodeTable(0, 0x00) + OneCodeTable(1, 0xE0)); // DC 0; a run of 2^14 + 14 bits
    for (std::size_t c = 0; c < spec.components.size(); ++c) {
        if (!spec.components[c].dcCoded)
            continue;
        stream += ScanHeader(static_cast<std::uint8_t>(c + 1), 0, 0);
        stream += std::string((ComponentBlocks(spec, spec.components[c]) + 7) / 8, '\0');
    }
    // Runs of 32767 blocks, the last reaching past the component's end, which the decoder lets be.
    const std::uint64_t runs = (ComponentBlocks(spec, spec.components.front()) + 32766) / 32767;
    std::vector<bool> bits;
    for (std::uint64_t r = 0; r < runs; ++r) {
        bits.push_back(false);
        bits.insert(bits.end(), 14, true);
    }
    const std::string acData = Entropy(bits);
    for (int s = 0; s < spec.acScans; ++s)
        stream += ScanHeader(1, 1, 63) + acData;
    return stream + "\xFF\xD9";
}

} // namespace testsupport
