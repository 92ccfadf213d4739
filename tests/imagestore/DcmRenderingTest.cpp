// The picture a read gives, and the rows of "./dcm_t.bmp", are the toolkit's own rendering of the
// file's first frame, byte for byte: for the files the store writes and for files from outside, grey
// and colour, odd widths, planar and interleaved colour, with and without a window, compressed and
// uncompressed, whichever way the reader takes to them.
#include "DicomFixture.h"
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include "tests/support/ScriptedJpeg.h"

#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using DcmRendering = StoreScratchDir;

// The toolkit's rendering of the first frame as the reader's picture rows: the first stored row
// first, each row padded with zeros to 4 bytes; 8-bit for monochrome pictures, 24-bit BGR for
// colour. Nothing when the toolkit cannot render the file.
struct ToolkitRows {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bits = 0;
    std::vector<std::uint8_t> rows;
};

std::optional<ToolkitRows> RenderWithToolkit(const std::string& path) {
    DJDecoderRegistration::registerCodecs();
    DicomImage image(path.c_str(), CIF_UsePartialAccessToPixelData, 0UL, 1UL);
    if (image.getStatus() != EIS_Normal)
        return std::nullopt;
    ToolkitRows out;
    out.width = static_cast<std::int32_t>(image.getWidth());
    out.height = static_cast<std::int32_t>(image.getHeight());
    out.bits = image.isMonochrome() ? 8 : 24;
    const std::size_t used = std::size_t(out.width) * std::size_t(out.bits / 8);
    const std::size_t stride = (used + 3) / 4 * 4;
    out.rows.assign(stride * std::size_t(out.height), 0);
    if (out.bits == 8) {
        const auto* data = static_cast<const std::uint8_t*>(image.getOutputData(8, 0, 0));
        if (data == nullptr)
            return std::nullopt;
        for (std::int32_t y = 0; y < out.height; ++y)
            std::memcpy(out.rows.data() + stride * std::size_t(y), data + used * std::size_t(y), used);
    } else {
        void* data = nullptr;
        const unsigned long size = image.createWindowsDIB(data, 0, 0, 24, 0, 1);
        if (data == nullptr || size != out.rows.size())
            return std::nullopt;
        // The toolkit leaves the padding as its buffer came; the reader's padding is zero.
        for (std::int32_t y = 0; y < out.height; ++y)
            std::memcpy(out.rows.data() + stride * std::size_t(y),
                        static_cast<const std::uint8_t*>(data) + stride * std::size_t(y), used);
        delete[] static_cast<Uint8*>(data);
    }
    return out;
}

// Reads `path` with its history (the stored pixels, as the editor reads its working picture) and
// compares the picture and the rows of the rendering file with the toolkit's rendering.
void ExpectToolkitRendering(const std::string& path) {
    const std::optional<ToolkitRows> expected = RenderWithToolkit(path);
    CDcmConverter converter;
    CDib picture;
    PicActions history{};
    CapturedOutput output;
    ASSERT_EQ(converter.ReadDcmFile(&picture, path, &history), 0);
    if (!expected) {
        EXPECT_TRUE(picture.IsEmpty()) << "the toolkit cannot render it, the reader did";
        EXPECT_FALSE(std::filesystem::exists("dcm_t.bmp"));
        return;
    }
    ASSERT_FALSE(picture.IsEmpty()) << output.err;
    EXPECT_EQ(picture.GetWidth(), expected->width);
    EXPECT_EQ(picture.GetHeight(), expected->height);
    ASSERT_EQ(picture.GetBitCount(), expected->bits);
    const std::size_t size = std::size_t(picture.GetStride()) * std::size_t(picture.GetHeight());
    ASSERT_EQ(size, expected->rows.size());
    EXPECT_EQ(std::memcmp(picture.GetBits(), expected->rows.data(), size), 0) << "picture rows";
    const std::string bitmap = testsupport::ReadFile("dcm_t.bmp");
    ASSERT_GE(bitmap.size(), 14u);
    std::uint32_t offset = 0;
    std::memcpy(&offset, bitmap.data() + 10, 4);
    ASSERT_EQ(bitmap.size(), offset + size);
    EXPECT_EQ(std::memcmp(bitmap.data() + offset, expected->rows.data(), size), 0) << "dcm_t.bmp rows";
}

// A file the store wrote, changed by `change` and saved in `xfer` as "case.dcm".
std::string Variant(const std::string& stored, const std::function<void(DcmDataset&)>& change,
                    E_TransferSyntax xfer = EXS_LittleEndianExplicit) {
    auto file = LoadDicom(stored);
    EXPECT_TRUE(file);
    if (!file)
        return stored;
    change(*file->getDataset());
    EXPECT_TRUE(file->saveFile("case.dcm", xfer).good());
    return "case.dcm";
}

std::vector<Uint8> PixelBytes(DcmDataset& dataset) {
    const Uint8* bytes = nullptr;
    unsigned long count = 0;
    EXPECT_TRUE(dataset.findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
    return std::vector<Uint8>(bytes, bytes + count);
}

void PutPixels(DcmDataset& dataset, const std::vector<Uint8>& bytes) {
    ASSERT_TRUE(
        dataset.putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size()))
            .good());
}

// The interleaved samples of the first frame rearranged into three planes.
void MakePlanar(DcmDataset& dataset) {
    const std::vector<Uint8> interleaved = PixelBytes(dataset);
    const std::size_t pixels = interleaved.size() / 3;
    std::vector<Uint8> planes(interleaved.size());
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            planes[c * pixels + i] = interleaved[3 * i + c];
    PutPixels(dataset, planes);
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_PlanarConfiguration, 1).good());
}

// The pixel data as 16-bit words (VR OW), the samples in the same order.
void PutAsWords(DcmDataset& dataset) {
    std::vector<Uint8> bytes = PixelBytes(dataset);
    bytes.resize((bytes.size() + 1) / 2 * 2);
    std::vector<Uint16> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = Uint16(bytes[2 * i] | bytes[2 * i + 1] << 8);
    ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_PixelData, words.data(), words.size()).good());
}

// A graphics overlay over the whole picture, every other bit set.
void AddOverlay(DcmDataset& dataset) {
    Uint16 rows = 0;
    Uint16 columns = 0;
    ASSERT_TRUE(dataset.findAndGetUint16(DCM_Rows, rows).good());
    ASSERT_TRUE(dataset.findAndGetUint16(DCM_Columns, columns).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_OverlayRows, rows).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_OverlayColumns, columns).good());
    ASSERT_TRUE(dataset.putAndInsertString(DCM_OverlayType, "G").good());
    ASSERT_TRUE(dataset.putAndInsertString(DCM_OverlayOrigin, "1\\1").good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_OverlayBitsAllocated, 1).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_OverlayBitPosition, 0).good());
    const std::vector<Uint16> bits((std::size_t(rows) * columns + 15) / 16, 0xAAAA);
    ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_OverlayData, bits.data(), bits.size()).good());
}

struct Case {
    const char* name;
    std::function<void(DcmDataset&)> change;
    E_TransferSyntax xfer = EXS_LittleEndianExplicit;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"as stored", [](DcmDataset&) {}},
        {"implicit VR", [](DcmDataset&) {}, EXS_LittleEndianImplicit},
        {"big endian", [](DcmDataset&) {}, EXS_BigEndianExplicit},
        {"deflated", [](DcmDataset&) {}, EXS_DeflatedLittleEndianExplicit},
        {"planar", MakePlanar},
        {"planar, implicit VR", MakePlanar, EXS_LittleEndianImplicit},
        {"pixel data as OW", PutAsWords},
        {"pixel data as OW, big endian", PutAsWords, EXS_BigEndianExplicit},
        {"two frames",
         [](DcmDataset& d) {
             std::vector<Uint8> bytes = PixelBytes(d);
             const std::size_t frame = bytes.size();
             for (std::size_t i = 0; i < frame; ++i)
                 bytes.push_back(Uint8(255 - bytes[i]));
             PutPixels(d, bytes);
             ASSERT_TRUE(d.putAndInsertString(DCM_NumberOfFrames, "2").good());
         }},
        {"frame count 0",
         [](DcmDataset& d) { ASSERT_TRUE(d.putAndInsertString(DCM_NumberOfFrames, "0").good()); }},
        {"no frame count", [](DcmDataset& d) { delete d.remove(DCM_NumberOfFrames); }},
        {"no window",
         [](DcmDataset& d) {
             delete d.remove(DCM_WindowCenter);
             delete d.remove(DCM_WindowWidth);
         }},
        {"narrow window",
         [](DcmDataset& d) {
             ASSERT_TRUE(d.putAndInsertString(DCM_WindowCenter, "60").good());
             ASSERT_TRUE(d.putAndInsertString(DCM_WindowWidth, "40").good());
         }},
        {"no rescale",
         [](DcmDataset& d) {
             delete d.remove(DCM_RescaleSlope);
             delete d.remove(DCM_RescaleIntercept);
         }},
        {"rescale slope 2",
         [](DcmDataset& d) { ASSERT_TRUE(d.putAndInsertString(DCM_RescaleSlope, "2").good()); }},
        {"6 bits stored",
         [](DcmDataset& d) {
             ASSERT_TRUE(d.putAndInsertUint16(DCM_BitsStored, 6).good());
             ASSERT_TRUE(d.putAndInsertUint16(DCM_HighBit, 5).good());
         }},
        {"signed samples",
         [](DcmDataset& d) { ASSERT_TRUE(d.putAndInsertUint16(DCM_PixelRepresentation, 1).good()); }},
        {"no planar configuration", [](DcmDataset& d) { delete d.remove(DCM_PlanarConfiguration); }},
        {"MONOCHROME1 / YBR_FULL",
         [](DcmDataset& d) {
             Uint16 samples = 0;
             ASSERT_TRUE(d.findAndGetUint16(DCM_SamplesPerPixel, samples).good());
             ASSERT_TRUE(d.putAndInsertString(DCM_PhotometricInterpretation,
                                              samples == 1 ? "MONOCHROME1" : "YBR_FULL")
                             .good());
         }},
        {"rescale slope -1",
         [](DcmDataset& d) { ASSERT_TRUE(d.putAndInsertString(DCM_RescaleSlope, "-1").good()); }},
        {"rescale intercept 10",
         [](DcmDataset& d) { ASSERT_TRUE(d.putAndInsertString(DCM_RescaleIntercept, "10").good()); }},
        {"rescale slope alone", [](DcmDataset& d) { delete d.remove(DCM_RescaleIntercept); }},
        {"overlay plane", AddOverlay},
        {"IDENTITY presentation shape",
         [](DcmDataset& d) {
             ASSERT_TRUE(d.putAndInsertString(DCM_PresentationLUTShape, "IDENTITY").good());
         }},
        {"INVERSE presentation shape",
         [](DcmDataset& d) {
             ASSERT_TRUE(d.putAndInsertString(DCM_PresentationLUTShape, "INVERSE").good());
         }},
    };
    return cases;
}

TEST_F(DcmRendering, EveryVariantOfAStoredFileReadsAsTheToolkitRendersIt) {
    struct Size {
        std::int32_t width, height;
        int bits;
    };
    // Widths with and without row padding; 300 x 200 keeps its pixel data in the file until it is
    // needed, the small ones are read whole.
    for (const Size size :
         {Size{1, 1, 24}, Size{5, 3, 24}, Size{8, 4, 24}, Size{17, 9, 24}, Size{301, 200, 24}, Size{5, 3, 8},
          Size{16, 4, 8}, Size{17, 9, 8}, Size{301, 200, 8}}) {
        CDcmConverter converter;
        CDib picture = MakePicture(size.width, size.height, size.bits);
        // Every byte value in the first row, where the picture has room for them.
        for (std::int32_t x = 0; x < std::min(size.width * (size.bits / 8), 256); ++x)
            picture.GetBits()[x] = std::uint8_t(x * 97 + 13);
        ASSERT_EQ(StorePicture(converter, picture, 1, 1, 1), 0);
        const std::string stored = GetImageFilePath(1, 1, 1);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + "/" +
                         std::to_string(size.bits) + ", " + c.name);
            ExpectToolkitRendering(Variant(stored, c.change, c.xfer));
        }
    }
}

// Compressed files keep the toolkit's decoding and rendering: every JPEG process the toolkit writes,
// and a frame in fragments of 1 KB with an empty offset table.
TEST_F(DcmRendering, CompressedFilesReadAsTheToolkitRendersThem) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    struct Mode {
        std::vector<std::string> options;
        std::int32_t width, height;
    };
    const std::vector<Mode> modes = {
        {{"+e1"}, 37, 21}, // lossless, first-order prediction
        {{"+el"}, 37, 21}, // lossless
        {{"+eb"}, 37, 21}, // lossy baseline
        {{"+ee"}, 37, 21}, // extended sequential
        {{"+es"}, 37, 21}, // spectral selection
        {{"+ep"}, 37, 21}, // progressive
        {{"+e1", "+fs", "1", "-ot"}, 301, 200},
    };
    for (const int bits : {8, 24}) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::to_string(bits) + " " + mode.options[0] + " " + std::to_string(mode.width));
            CDcmConverter converter;
            ASSERT_EQ(StorePicture(converter, MakePicture(mode.width, mode.height, bits), 1, 1, 1), 0);
            std::vector<std::string> command = {"/usr/bin/dcmcjpeg"};
            command.insert(command.end(), mode.options.begin(), mode.options.end());
            command.insert(command.end(), {GetImageFilePath(1, 1, 1), "jpeg.dcm"});
            int code = -1;
            RunProgram(command, &code);
            ASSERT_EQ(code, 0);
            ASSERT_TRUE(RenderWithToolkit("jpeg.dcm")) << "the toolkit reads what it wrote";
            ExpectToolkitRendering("jpeg.dcm");
        }
    }
}

// Where the first scan's header begins and ends, and where the frame header ends, in a JPEG stream
// as the toolkit writes it (one marker segment after the other up to the scan).
struct StreamLayout {
    std::size_t frameEnd = 0;
    std::size_t scanStart = 0;
    std::size_t scanEnd = 0;
};

StreamLayout LayoutOf(const std::string& jpeg) {
    StreamLayout layout;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == '\xFF') {
        const auto code = static_cast<std::uint8_t>(jpeg[at + 1]);
        const std::size_t length = std::size_t(std::uint8_t(jpeg[at + 2])) << 8 | std::uint8_t(jpeg[at + 3]);
        if (code >= 0xC0 && code <= 0xC3)
            layout.frameEnd = at + 2 + length;
        if (code == 0xDA) {
            layout.scanStart = at;
            layout.scanEnd = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    return layout;
}

// The compressed file `path` saved as "split.dcm" with the first fragment of its frame cut in two at
// the offset that `where` picks from its bytes (fragments keep an even length).
void SplitFirstFragment(const std::string& path,
                        const std::function<std::size_t(const std::string&)>& where) {
    auto file = LoadDicom(path);
    ASSERT_TRUE(file);
    const FirstFragment first = FirstFragmentOf(*file);
    ASSERT_TRUE(first.item);
    const std::size_t cut = where(first.bytes);
    ASSERT_TRUE(cut > 0 && cut < first.bytes.size() && cut % 2 == 0) << cut << " of " << first.bytes.size();
    auto* rest = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    ASSERT_TRUE(PutBytes(*rest, first.bytes.substr(cut)));
    ASSERT_TRUE(PutBytes(*first.item, first.bytes.substr(0, cut)));
    ASSERT_TRUE(first.sequence->insert(rest, 2).good());
    ASSERT_TRUE(file->saveFile("split.dcm", file->getDataset()->getOriginalXfer()).good());
}

// 12-bit grey samples in 16-bit words, for the extended process's 12-bit mode.
void MakeTwelveBit(DcmDataset& dataset) {
    const std::vector<Uint8> bytes = PixelBytes(dataset);
    std::vector<Uint16> words(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        words[i] = Uint16(bytes[i] * 16 + i % 16);
    ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_PixelData, words.data(), words.size()).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsAllocated, 16).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsStored, 12).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_HighBit, 11).good());
    delete dataset.remove(DCM_WindowCenter);
    delete dataset.remove(DCM_WindowWidth);
}

// A frame whose first fragment ends after the frame header, or inside the scan header, is a valid
// file: the toolkit reads the rest of the stream from the next fragment, and so does the reader.
TEST_F(DcmRendering, AFirstFragmentEndingAfterTheFrameHeaderReadsAsTheToolkitRendersIt) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    struct Mode {
        const char* option;
        int bits;
        bool twelveBit;
    };
    const std::vector<Mode> modes = {
        {"+eb", 8, false},  {"+eb", 24, false}, {"+ee", 8, true},   {"+es", 8, false},
        {"+ep", 24, false}, {"+el", 8, false},  {"+e1", 24, false},
    };
    const std::vector<std::pair<const char*, std::function<std::size_t(const std::string&)>>> cuts = {
        {"after the frame header", [](const std::string& s) { return (LayoutOf(s).frameEnd + 1) / 2 * 2; }},
        {"inside the scan header", [](const std::string& s) { return (LayoutOf(s).scanStart + 5) / 2 * 2; }},
    };
    for (const Mode& mode : modes) {
        CDcmConverter converter;
        ASSERT_EQ(StorePicture(converter, MakePicture(37, 21, mode.bits), 1, 1, 1), 0);
        const std::string source =
            mode.twelveBit ? Variant(GetImageFilePath(1, 1, 1), MakeTwelveBit) : GetImageFilePath(1, 1, 1);
        int code = -1;
        RunProgram({"/usr/bin/dcmcjpeg", mode.option, source, "jpeg.dcm"}, &code);
        ASSERT_EQ(code, 0);
        for (const auto& [name, where] : cuts) {
            SCOPED_TRACE(std::string(mode.option) + " " + std::to_string(mode.bits) + ", cut " + name);
            SplitFirstFragment("jpeg.dcm", where);
            ASSERT_TRUE(RenderWithToolkit("split.dcm")) << "the toolkit reads the split file";
            ExpectToolkitRendering("split.dcm");
        }
    }
}

// The grey samples at 16 bits, every bit in use, for a 16-bit lossless frame.
void MakeSixteenBit(DcmDataset& dataset) {
    MakeTwelveBit(dataset);
    const Uint16* twelve = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(dataset.findAndGetUint16Array(DCM_PixelData, twelve, &count).good());
    std::vector<Uint16> words(twelve, twelve + count);
    for (Uint16& word : words)
        word = Uint16(word << 4 | word >> 8);
    ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_PixelData, words.data(), words.size()).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsStored, 16).good());
    ASSERT_TRUE(dataset.putAndInsertUint16(DCM_HighBit, 15).good());
}

// A sequential frame whose scan header carries the spectral or approximation fields of another
// process: the decoder warns, sets them right and decodes the frame whole, and so the toolkit renders
// it. A 16-bit lossless frame, its samples as wide as its pixels, reads as well.
TEST_F(DcmRendering, AFrameWhoseHeaderTheDecoderSetsRightReadsAsTheToolkitRendersIt) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    struct Mode {
        const char* option;
        std::function<void(DcmDataset&)> samples;
    };
    const std::vector<std::pair<const char*, Mode>> modes = {
        {"12-bit extended", {"+ee", MakeTwelveBit}},
        {"8-bit baseline", {"+eb", [](DcmDataset&) {}}},
    };
    // The scan header's fields after its component list: start and end of the spectral selection,
    // then the successive approximation's high and low bits.
    const std::vector<std::pair<const char*, std::string>> fields = {
        {"approximation bits", std::string("\x00\x3F\x11", 3)},
        {"spectral selection", std::string("\x01\x3F\x00", 3)},
    };
    for (const auto& [name, mode] : modes) {
        CDcmConverter converter;
        ASSERT_EQ(StorePicture(converter, MakePicture(37, 21, 8), 1, 1, 1), 0);
        const std::string source = Variant(GetImageFilePath(1, 1, 1), mode.samples);
        int code = -1;
        RunProgram({"/usr/bin/dcmcjpeg", mode.option, source, "jpeg.dcm"}, &code);
        ASSERT_EQ(code, 0);
        for (const auto& [field, values] : fields) {
            SCOPED_TRACE(std::string(name) + ", " + field);
            auto file = LoadDicom("jpeg.dcm");
            ASSERT_TRUE(file);
            const FirstFragment first = FirstFragmentOf(*file);
            ASSERT_TRUE(first.item);
            std::string frame = first.bytes;
            const StreamLayout layout = LayoutOf(frame);
            ASSERT_NE(layout.scanEnd, 0u);
            frame.replace(layout.scanEnd - 3, 3, values);
            ASSERT_TRUE(PutBytes(*first.item, frame));
            ASSERT_TRUE(file->saveFile("fields.dcm", file->getDataset()->getOriginalXfer()).good());
            ASSERT_TRUE(RenderWithToolkit("fields.dcm")) << "the toolkit renders it";
            ExpectToolkitRendering("fields.dcm");
        }
    }

    SCOPED_TRACE("16-bit lossless");
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(37, 21, 8), 1, 1, 1), 0);
    int code = -1;
    RunProgram({"/usr/bin/dcmcjpeg", "+e1", Variant(GetImageFilePath(1, 1, 1), MakeSixteenBit), "jpeg.dcm"},
               &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(RenderWithToolkit("jpeg.dcm"));
    ExpectToolkitRendering("jpeg.dcm");
}

// A progressive frame is held to a floor of a bit for each block of its component with the fewest:
// uniform pictures, as compressible as pictures get, compressed by the toolkit in its progressive
// syntax, still read: grey and colour of 4096 x 4096 and 12-bit grey of 2001 x 1999.
TEST_F(DcmRendering, UniformProgressivePicturesReadAsTheToolkitRendersThem) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    struct Mode {
        const char* name;
        std::int32_t width, height;
        int bits;
        bool twelveBit;
    };
    const auto uniformTwelveBit = [](DcmDataset& dataset) {
        MakeTwelveBit(dataset);
        const Uint16* words = nullptr;
        unsigned long count = 0;
        ASSERT_TRUE(dataset.findAndGetUint16Array(DCM_PixelData, words, &count).good());
        const std::vector<Uint16> uniform(count, 0x5A5);
        ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_PixelData, uniform.data(), count).good());
    };
    for (const Mode& mode : {Mode{"grey", 4096, 4096, 8, false}, Mode{"colour", 4096, 4096, 24, false},
                             Mode{"12-bit grey", 2001, 1999, 8, true}}) {
        SCOPED_TRACE(mode.name);
        CDib picture;
        ASSERT_TRUE(picture.Create(mode.width, mode.height, mode.bits));
        std::memset(picture.GetBits(), 0x5A, std::size_t(picture.GetStride()) * std::size_t(mode.height));
        CDcmConverter converter;
        ASSERT_EQ(StorePicture(converter, picture, 1, 1, 1), 0);
        const std::string source =
            mode.twelveBit ? Variant(GetImageFilePath(1, 1, 1), uniformTwelveBit) : GetImageFilePath(1, 1, 1);
        int code = -1;
        RunProgram({"/usr/bin/dcmcjpeg", "+ep", source, "jpeg.dcm"}, &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(RenderWithToolkit("jpeg.dcm")) << "the toolkit reads what it wrote";
        ExpectToolkitRendering("jpeg.dcm");
    }
}

// A frame of as many scans as a frame may have reads as the toolkit renders it; one of a scan more is
// refused before it is decoded.
TEST_F(DcmRendering, AFrameOfAHundredScansReadsAsTheToolkitRendersItAndOneOfMoreIsRefused) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(37, 21, 8), 1, 1, 1), 0);
    int code = -1;
    RunProgram({"/usr/bin/dcmcjpeg", "+ep", GetImageFilePath(1, 1, 1), "jpeg.dcm"}, &code);
    ASSERT_EQ(code, 0);
    for (const int scans : {100, 101}) {
        SCOPED_TRACE(scans);
        auto file = LoadDicom("jpeg.dcm");
        ASSERT_TRUE(file);
        const FirstFragment first = FirstFragmentOf(*file);
        ASSERT_TRUE(first.item);
        std::string stream = testsupport::ScriptedProgressiveJpeg(
            37, 21, scans, [](int x, int y) { return std::uint8_t(x * 7 + y * 11); });
        if (stream.size() % 2 != 0)
            stream.push_back('\0');
        ASSERT_TRUE(PutBytes(*first.item, stream));
        ASSERT_TRUE(file->saveFile("scans.dcm", file->getDataset()->getOriginalXfer()).good());
        ASSERT_TRUE(RenderWithToolkit("scans.dcm")) << "the toolkit reads it";
        if (scans == 100) {
            ExpectToolkitRendering("scans.dcm");
            continue;
        }
        CDib picture;
        CapturedOutput output;
        EXPECT_EQ(converter.ReadDcmFile(&picture, "scans.dcm", nullptr), 0);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_NE(output.err.find("damaged compressed pixel data: frame of more than 100 scans"),
                  std::string::npos)
            << output.err;
    }
}

// Only the first frame's scans count: a file of 15 progressive colour frames of 10 scans each reads,
// a frame to a fragment or in fragments of 1 KB with an empty offset table.
TEST_F(DcmRendering, AMultiFrameFileWhoseFramesHoldMoreThanAHundredScansTogetherReads) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(160, 120, 24), 1, 1, 1), 0);
    const std::string frames = Variant(GetImageFilePath(1, 1, 1), [](DcmDataset& d) {
        const std::vector<Uint8> frame = PixelBytes(d);
        std::vector<Uint8> bytes;
        for (int f = 0; f < 15; ++f)
            for (const Uint8 b : frame)
                bytes.push_back(Uint8(b + 16 * f));
        PutPixels(d, bytes);
        ASSERT_TRUE(d.putAndInsertString(DCM_NumberOfFrames, "15").good());
    });
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"+ep"}, std::vector<std::string>{"+ep", "+fs", "1", "-ot"}}) {
        SCOPED_TRACE(options.size() == 1 ? "a frame to a fragment" : "fragments of 1 KB");
        std::vector<std::string> command = {"/usr/bin/dcmcjpeg"};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {frames, "jpeg.dcm"});
        int code = -1;
        RunProgram(command, &code);
        ASSERT_EQ(code, 0);
        const std::string bytes = testsupport::ReadFile("jpeg.dcm");
        std::size_t scans = 0;
        for (std::size_t at = bytes.find("\xFF\xDA"); at != std::string::npos;
             at = bytes.find("\xFF\xDA", at + 2))
            ++scans;
        ASSERT_GT(scans, 100u);
        ASSERT_TRUE(RenderWithToolkit("jpeg.dcm")) << "the toolkit reads what it wrote";
        ExpectToolkitRendering("jpeg.dcm");
    }
}

// Uncompressed subsampled colour stores two luminance samples and one of each chrominance for every
// two pixels: a 100 x 100 picture in 20,000 bytes.
TEST_F(DcmRendering, UncompressedSubsampledColourReadsAsTheToolkitRendersIt) {
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(100, 100, 24), 1, 1, 1), 0);
    for (const char* photometric : {"YBR_FULL_422", "YBR_PARTIAL_422"}) {
        SCOPED_TRACE(photometric);
        const std::string path = Variant(GetImageFilePath(1, 1, 1), [&](DcmDataset& d) {
            std::vector<Uint8> bytes(20000);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = Uint8(i % 4 < 2 ? 16 + (i * 7) % 220 : 128 + int(i % 61) - 30);
            PutPixels(d, bytes);
            ASSERT_TRUE(d.putAndInsertString(DCM_PhotometricInterpretation, photometric).good());
        });
        ASSERT_TRUE(RenderWithToolkit(path)) << "the toolkit renders it";
        ExpectToolkitRendering(path);
    }
}

} // namespace
