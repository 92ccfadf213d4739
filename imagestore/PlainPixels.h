#pragma once
// Pixel data that the toolkit's rendering would copy unchanged: 8-bit MONOCHROME2 or RGB samples,
// uncompressed and little endian, with nothing that transforms them. Such a frame is read straight from
// the file into a picture's rows, which saves the toolkit's copies of the pixels (its input buffer,
// its intermediate representation and its output) and gives the same bytes.
#include "platform/dib/DibView.h"

class DcmDataset;

namespace plainpixels {

enum class Layout {
    None,        // the toolkit renders the frame
    Grey,        // one sample a pixel
    Interleaved, // R, G, B of each pixel together
    Planar,      // all red samples, then green, then blue
};

// How the first frame of `dataset` is laid out when it can be copied as it stands; None whenever an
// element the toolkit's rendering depends on is missing, of another value or cannot be read.
Layout PlainLayout(DcmDataset& dataset);

// Reads the first frame's samples into `rows` (1 channel for Grey, else 3; the first stored row in
// rows.Row(0)), colour as BGR; each row's padding is left undefined. False when the pixel data cannot
// be read.
bool CopyPlain(DcmDataset& dataset, Layout layout, const DibView& rows);

} // namespace plainpixels
