#pragma once
// Tone and colour operations as free functions over row views, in place; every byte of a channel is
// mapped on its own. Each mapping is defined by its 256-entry table (every value clamped to 0..255,
// rounded to nearest):
//   brightness v (-100..100): x + round(1.28 v), so the extremes shift by half the range;
//   contrast v (-100..100): (x - 127.5) * f + 127.5 with f = (100 + v) / 100 for v <= 0 and
//     100 / (100 - v) for v > 0 (v = 100 thresholds at the middle grey);
//   offset d (-255..255): x + d;
//   gamma g (> 0): 255 * (x / 255) ^ (1 / g), so g > 1 lightens the mid tones;
//   negative: 255 - x.
// The operations compute the same bytes without looking each one up where the mapping allows it:
// shifts are clamped additions, the negative a complement, contrast a fixed-point line checked against
// its table on all 256 levels when it is made (the table's bytes at the few levels where the line
// would differ, the table itself where more differ), the full contrast a threshold.

#include "platform/dib/DibView.h"

#include <array>
#include <cstdint>

namespace dib {

using ToneTable = std::array<std::uint8_t, 256>;

ToneTable BrightnessTable(int value);
ToneTable ContrastTable(int value);
ToneTable OffsetTable(int delta);
ToneTable GammaTable(double gamma);
ToneTable NegativeTable();

// Every byte of every row through one table.
void ApplyTable(const DibView& view, const ToneTable& table);

void AdjustBrightnessLevels(const DibView& view, int value);
void AdjustContrastLevels(const DibView& view, int value);
// x + delta clamped, on every channel.
void ShiftLevels(const DibView& view, int delta);
// A 3-channel view with its own shift per channel.
void ShiftBgrLevels(const DibView& view, int blue, int green, int red);
void NegateLevels(const DibView& view);

// Grey level = round(wr R + wg G + wb B), clamped; src has 3 channels, dst 1, same size. Each weighted
// channel is first rounded to 1/65536, as three tables of weight * level would hold it.
void BgrToGrey(const ConstDibView& src, const DibView& dst, double redWeight, double greenWeight,
               double blueWeight);
// Each grey level to the three channels; src has 1 channel, dst 3, same size.
void GreyToBgr(const ConstDibView& src, const DibView& dst);
// Every pixel of src as 0xFFRRGGBB, row after row in the view's order, width * height values at out.
void ToArgb32(const ConstDibView& src, std::uint32_t* out);

} // namespace dib
