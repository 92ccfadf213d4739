#pragma once
// Tone and colour operations as free functions over row views, built on 256-entry lookup tables so each
// pixel costs one table look-up per channel.
//
// The tables (every value clamped to 0..255, rounded to nearest):
//   brightness v (-100..100): x + round(1.28 v), so the extremes shift by half the range;
//   contrast v (-100..100): (x - 127.5) * f + 127.5 with f = (100 + v) / 100 for v <= 0 and
//     100 / (100 - v) for v > 0 (v = 100 thresholds at the middle grey);
//   offset d (-255..255): x + d;
//   gamma g (> 0): 255 * (x / 255) ^ (1 / g), so g > 1 lightens the mid tones;
//   negative: 255 - x.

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
// A 3-channel view with a table per channel.
void ApplyTables(const DibView& view, const ToneTable& blue, const ToneTable& green, const ToneTable& red);

// Grey level = round(wr R + wg G + wb B), clamped; src has 3 channels, dst 1, same size.
void BgrToGrey(const ConstDibView& src, const DibView& dst, double redWeight, double greenWeight,
               double blueWeight);
// Each grey level to the three channels; src has 1 channel, dst 3, same size.
void GreyToBgr(const ConstDibView& src, const DibView& dst);

} // namespace dib
