#pragma once
// The least compressed data that a JPEG frame of a given size can be coded in. A reader refuses a
// frame whose data is shorter before it decodes it: the decoder allocates for the frame its header
// claims, so a file of a kilobyte could otherwise cost gigabytes before it fails. The JPEG file loader
// and the DICOM reader ask the same question of their frames here.

#include <cstdint>
#include <span>

namespace dib {

// How a frame's samples are coded, as far as the least data it takes goes.
enum class JpegCoding {
    Sequential,  // Huffman-coded DCT, baseline or extended
    Lossless,    // Huffman-coded prediction
    Progressive, // Huffman-coded DCT in successive scans
    Unbounded,   // arithmetic-coded or hierarchical: left to the decoder
};

// The JPEG coding of the frame that start-of-frame marker `code` (C0 to CF) begins.
JpegCoding JpegCodingOf(std::uint8_t code);

// A component's horizontal and vertical sampling factors, 1 to 4 each.
struct JpegSampling {
    int h = 1;
    int v = 1;
};

// The fewest bytes that can hold the coded samples of a width x height frame of `components`. A
// sequential frame spends at least two bits on every 8 x 8 block of every component (a code for its DC
// difference and one for its end); a lossless frame at least one bit on every sample. A progressive
// frame codes the DC coefficients of every component in first scans that spend a code on each of its
// blocks (its later scans can end runs of thousands of empty blocks in a few bits): at least one bit
// on every block of every component. Arithmetic-coded frames can code empty blocks in less, and
// hierarchical ones code differences from other frames: 0 for them, as for sampling factors out of
// range, which the decoder refuses.
std::uint64_t JpegFloorBytes(JpegCoding coding, std::uint32_t width, std::uint32_t height,
                             std::span<const JpegSampling> components);

} // namespace dib
