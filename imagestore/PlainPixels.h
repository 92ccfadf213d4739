#pragma once
// Colour pixel data that the toolkit's 24-bit rendering would copy unchanged: 8-bit RGB samples,
// uncompressed and little endian, with nothing that transforms them. Such a frame is read straight from
// the file into a picture's rows, which saves the toolkit's three copies of the pixels (its input
// buffer, its planes and its output) and gives the same bytes.
#include "platform/dib/DibView.h"

class DcmDataset;

namespace plainpixels {

enum class Layout {
    None,        // the toolkit renders the frame
    Interleaved, // R, G, B of each pixel together
    Planar,      // all red samples, then green, then blue
};

// How the first frame of `dataset` is laid out when it can be copied as it stands; None whenever an
// element the toolkit's rendering depends on is missing, of another value or cannot be read.
Layout PlainColourLayout(DcmDataset& dataset);

// Reads the first frame's samples into `rows` (3 channels, the first stored row in rows.Row(0)) as
// BGR, leaving each row's padding alone. False when the pixel data cannot be read.
bool CopyPlainColour(DcmDataset& dataset, Layout layout, const DibView& rows);

} // namespace plainpixels
