// Reading pictures back from their DICOM files.
#include "DicomFixture.h"
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include "tests/support/ChildRun.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ProgressiveJpeg.h"

#include <dcmtk/dcmdata/dcuid.h>

#include <gmock/gmock.h>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace {

using DcmReader = StoreScratchDir;

// The picture stored and compressed by the toolkit's compressor with `option` into `path`.
void CompressedPicture(const CDib& picture, const char* option, const std::string& path) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, picture, 1, 1, 1), 0);
    int code = -1;
    RunProgram({"/usr/bin/dcmcjpeg", option, GetImageFilePath(1, 1, 1), path}, &code);
    ASSERT_EQ(code, 0);
}

TEST_F(DcmReader, JpegCompressedFileReadsBackThroughTheDecoders) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmcjpeg")) << "dcmcjpeg of the dcmtk package is needed";
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const CDib picture = MakePicture(9, 6, bits);
        CDcmConverter converter;
        ASSERT_EQ(StorePicture(converter, picture, 1, 1, 1), 0);
        const std::string plain = (dir_ / "Images/1/1/1.dcm").string();
        const std::string jpeg = (dir_ / "lossless.dcm").string();
        int code = -1;
        RunProgram({"/usr/bin/dcmcjpeg", "+e1", plain, jpeg}, &code);
        ASSERT_EQ(code, 0);
        auto file = LoadDicom(jpeg);
        ASSERT_TRUE(file);
        ASSERT_EQ(ElementText(file->getMetaInfo(), DCM_TransferSyntaxUID),
                  UID_JPEGProcess14SV1TransferSyntax);
        CDib back;
        EXPECT_EQ(converter.ReadDcmFile(&back, jpeg, nullptr), 0);
        EXPECT_TRUE(SamePicture(picture, back));
    }
}

TEST_F(DcmReader, MissingOrUnreadableFileGivesAnEmptyPicture) {
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(4, 4, 24), 1, 1, 1), 0);
    CDib picture;
    ASSERT_EQ(converter.ReadDcmFile(&picture, GetImageFilePath(1, 1, 1), nullptr), 0);
    ASSERT_FALSE(picture.IsEmpty());

    Put("junk.dcm", "not a DICOM file at all");
    for (const char* path : {"./Images/1/1/2.dcm", "junk.dcm"}) {
        SCOPED_TRACE(path);
        CapturedOutput output;
        PicActions history{};
        EXPECT_EQ(converter.ReadDcmFile(&picture, path, nullptr), 0);
        EXPECT_TRUE(picture.IsEmpty()); // never the picture read before
        EXPECT_THAT(output.err, HasSubstr("Error: cannot load DICOM image ("));
        EXPECT_EQ(converter.ReadDcmFile(&picture, path, &history), 0);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_EQ(history.saveNum, 0u);
    }
}

TEST_F(DcmReader, ReadingLeavesTheFileAsItWasAndClearsTheReadOnlyMark) {
    CDcmConverter converter;
    const std::string path = GetImageFilePath(2, 3, 4);
    ASSERT_EQ(StorePicture(converter, MakePicture(6, 5, 8), 2, 3, 4), 0);
    const std::string before = Get(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CDib picture;
    PicActions history{};
    CapturedOutput output;
    EXPECT_EQ(converter.ReadDcmFile(&picture, path, &history), 0);
    EXPECT_EQ(output.out, "INFO/readDealInfo:There is no deal info in the file\r\n");
    EXPECT_EQ(Get(path), before);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(Listing("Images/2/3"), std::vector<std::string>{"4.dcm"});
}

// Rows, Columns and NumberOfFrames come from the file; a damaged file must not make the reader
// allocate or write gigabytes.
TEST_F(DcmReader, HugeDimensionsOrFrameCountInTheFileAreBoundedBeforeRendering) {
    CDcmConverter converter;
    const CDib stored = MakePicture(300, 200, 24);
    ASSERT_EQ(StorePicture(converter, stored, 1, 1, 1), 0);
    const std::string path = GetImageFilePath(1, 1, 1);
    auto file = LoadDicom(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->getDataset()->putAndInsertString(DCM_NumberOfFrames, "100000").good());
    ASSERT_TRUE(SaveDicom(*file, "frames.dcm"));
    ASSERT_TRUE(file->getDataset()->putAndInsertUint16(DCM_Rows, 65535).good());
    ASSERT_TRUE(file->getDataset()->putAndInsertUint16(DCM_Columns, 65535).good());
    ASSERT_TRUE(SaveDicom(*file, "huge.dcm"));

    CDib picture;
    {
        CapturedOutput output;
        EXPECT_EQ(converter.ReadDcmFile(&picture, "huge.dcm", nullptr), 0);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_THAT(output.err, HasSubstr("Error: cannot load DICOM image ("));
        EXPECT_FALSE(std::filesystem::exists("dcm_t.bmp"));
    }
    // Only the first frame is rendered, so only the first frame is converted.
    EXPECT_EQ(converter.ReadDcmFile(&picture, "frames.dcm", nullptr), 0);
    EXPECT_TRUE(SamePicture(stored, picture));
}

// The limit counts the bytes a pixel really takes: the largest grey picture that can be made is
// stored and read back (at three bytes a pixel it would be refused on the way back).
TEST_F(DcmReader, LargestGreyPictureIsReadBack) {
    constexpr int kSide = 13400;
    CDib big;
    ASSERT_TRUE(big.Create(kSide, kSide, 8));
    big.GetBits()[0] = 7;
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, big, 1, 1, 1), 0);
    big.Destroy();
    CDib back;
    CapturedOutput output;
    EXPECT_EQ(converter.ReadDcmFile(&back, GetImageFilePath(1, 1, 1), nullptr), 0);
    ASSERT_FALSE(back.IsEmpty()) << output.err;
    EXPECT_EQ(back.GetWidth(), kSide);
    EXPECT_EQ(back.GetHeight(), kSide);
    EXPECT_EQ(back.GetBitCount(), 8);
    EXPECT_EQ(back.GetBits()[0], 7);
}

// The reader bounds its work by what the file holds: an uncompressed file whose pixel data is shorter
// than its first frame is refused before anything is rendered.
TEST_F(DcmReader, PixelDataShorterThanTheFrameIsRefusedBeforeRendering) {
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(300, 200, 24), 1, 1, 1), 0);
    const std::string stored = Get(GetImageFilePath(1, 1, 1));
    // A small file whose header claims a picture of 17800 x 10000 colour pixels.
    auto file = LoadDicom(GetImageFilePath(1, 1, 1));
    ASSERT_TRUE(file);
    DcmDataset* dataset = file->getDataset();
    ASSERT_TRUE(dataset->putAndInsertUint16(DCM_Rows, 10000).good());
    ASSERT_TRUE(dataset->putAndInsertUint16(DCM_Columns, 17800).good());
    const Uint8 four[4] = {1, 2, 3, 4};
    ASSERT_TRUE(dataset->putAndInsertUint8Array(DCM_PixelData, four, 4).good());
    ASSERT_TRUE(SaveDicom(*file, "claims.dcm"));
    ASSERT_LT(std::filesystem::file_size("claims.dcm"), 2000u);
    // A stored file cut short: its pixel data element claims more than the file holds.
    Put("cut.dcm", stored.substr(0, stored.size() * 2 / 3));

    for (const char* path : {"claims.dcm", "cut.dcm"}) {
        SCOPED_TRACE(path);
        CDib picture;
        CapturedOutput output;
        EXPECT_EQ(converter.ReadDcmFile(&picture, path, nullptr), 0);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_THAT(output.err, HasSubstr("Error: cannot load DICOM image ("));
        EXPECT_FALSE(std::filesystem::exists("dcm_t.bmp")) << "nothing rendered";
    }
}

// When the rendering cannot be replaced or read back, the reader says why in its error stream.
TEST_F(DcmReader, RenderingThatCannotBeRemovedIsReported) {
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(4, 3, 8), 1, 1, 1), 0);
    std::filesystem::create_directory("dcm_t.bmp");
    CDib picture;
    CapturedOutput output;
    EXPECT_EQ(converter.ReadDcmFile(&picture, GetImageFilePath(1, 1, 1), nullptr), 0);
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_THAT(output.err, HasSubstr("Error: cannot load DICOM image (cannot remove ./dcm_t.bmp: "));
}

// A JPEG-compressed file whose frame stops part way (its data runs into the end-of-image marker) is
// decoded by the toolkit with grey in place of the rest and only a warning: that is a failed read.
TEST_F(DcmReader, CutJpegFrameIsAFailedRead) {
    ASSERT_NO_FATAL_FAILURE(CompressedPicture(MakePicture(64, 48, 8), "+e1", "jpeg.dcm"));
    CDcmConverter converter;
    CDib whole;
    ASSERT_EQ(converter.ReadDcmFile(&whole, "jpeg.dcm", nullptr), 0);
    ASSERT_FALSE(whole.IsEmpty());

    auto file = LoadDicom("jpeg.dcm");
    ASSERT_TRUE(file);
    const FirstFragment first = FirstFragmentOf(*file);
    ASSERT_TRUE(first.item);
    std::string frame = first.bytes;
    const std::size_t scan = frame.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    frame = frame.substr(0, scan + (frame.size() - scan) / 2) + "\xFF\xD9";
    if (frame.size() % 2 != 0)
        frame.push_back('\0');
    ASSERT_TRUE(PutBytes(*first.item, frame));
    ASSERT_TRUE(file->saveFile("cut.dcm", EXS_JPEGProcess14SV1).good());

    CDib picture;
    CapturedOutput output;
    EXPECT_EQ(converter.ReadDcmFile(&picture, "cut.dcm", nullptr), 0);
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_THAT(output.err, HasSubstr("Error: cannot load DICOM image ("));
}

// A JPEG-compressed file (1,238 bytes) whose frame header has a marker without a segment where its
// frame's marker should be: the decoders' scan for the bit depth would stay on it for good. It reads as
// an unreadable picture, with and without its history. The reads run in a child process, so that a
// hang fails the test instead of hanging the run.
TEST_F(DcmReader, JpegFrameWhoseMarkersCannotBeSteppedThroughIsAnUnreadablePicture) {
    std::filesystem::copy_file(
        std::string(ORVEX_SOURCE_DIR) + "/tests/imagestore/fixtures/jpeg-marker-loop.dcm", "loop.dcm");
    const std::optional<std::string> outcome = testsupport::RunInChild([] {
        CDcmConverter converter;
        CDib picture;
        PicActions history{};
        CapturedOutput output;
        std::string seen = std::to_string(converter.ReadDcmFile(&picture, "loop.dcm", nullptr));
        seen += picture.IsEmpty() ? " empty" : " picture";
        seen += " " + std::to_string(converter.ReadDcmFile(&picture, "loop.dcm", &history));
        seen += picture.IsEmpty() ? " empty" : " picture";
        seen += std::filesystem::exists("dcm_t.bmp") ? " rendered\n" : "\n";
        return seen + output.err;
    });
    ASSERT_TRUE(outcome) << "the read did not end";
    EXPECT_THAT(*outcome, ::testing::StartsWith("0 empty 0 empty\n"));
    EXPECT_THAT(*outcome, HasSubstr("Error: cannot load DICOM image (damaged compressed pixel data: "));
}

// A small compressed file whose frame header claims 20000 x 20000 pixels, far more than its Rows and
// Columns: the decoder would allocate (and clear) the whole frame before it failed. It is refused
// before decoding, at the cost of a small picture's read, in progressive and spectral-selection grey
// and colour.
TEST_F(DcmReader, AFrameHeaderLargerThanThePictureIsRefusedBeforeDecoding) {
    for (const auto& [option, bits] :
         std::vector<std::pair<const char*, int>>{{"+ep", 8}, {"+es", 8}, {"+ep", 24}}) {
        SCOPED_TRACE(std::string(option) + " " + std::to_string(bits));
        ASSERT_NO_FATAL_FAILURE(CompressedPicture(MakePicture(64, 48, bits), option, "jpeg.dcm"));
        auto file = LoadDicom("jpeg.dcm");
        ASSERT_TRUE(file);
        const FirstFragment first = FirstFragmentOf(*file);
        ASSERT_TRUE(first.item);
        std::string frame = first.bytes;
        const std::size_t header = frame.find("\xFF\xC2");
        ASSERT_NE(header, std::string::npos);
        frame.replace(header + 5, 4, std::string("\x4E\x20\x4E\x20", 4)); // height and width 20000
        ASSERT_TRUE(PutBytes(*first.item, frame));
        ASSERT_TRUE(file->saveFile("huge.dcm", file->getDataset()->getOriginalXfer()).good());
        ASSERT_LT(std::filesystem::file_size("huge.dcm"), 16000u);

        const std::optional<testsupport::MeasuredRun> run = testsupport::RunMeasuredInChild([] {
            CDcmConverter reader;
            CDib picture;
            CapturedOutput output;
            const int result = reader.ReadDcmFile(&picture, "huge.dcm", nullptr);
            return std::to_string(result) + (picture.IsEmpty() ? " empty\n" : " picture\n") + output.err;
        });
        ASSERT_TRUE(run) << "the read did not end";
        EXPECT_THAT(run->text, ::testing::StartsWith("0 empty\n"));
        EXPECT_THAT(run->text,
                    HasSubstr("Error: cannot load DICOM image (damaged compressed pixel data: frame "
                              "header of 20000 x 20000 x "));
        EXPECT_LT(run->growthMb, 64) << "the frame's memory was taken";
    }
}

// A frame whose first fragment holds all of it, followed by 100,000 empty fragments: the check of
// its frame header looks no further than the header, and the file reads.
TEST_F(DcmReader, AFrameFollowedByAHundredThousandEmptyFragmentsReads) {
    const CDib picture = MakePicture(16, 8, 8);
    ASSERT_NO_FATAL_FAILURE(CompressedPicture(picture, "+e1", "jpeg.dcm"));
    auto file = LoadDicom("jpeg.dcm");
    ASSERT_TRUE(file);
    const FirstFragment first = FirstFragmentOf(*file);
    ASSERT_TRUE(first.sequence);
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(first.sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB))).good());
    ASSERT_TRUE(file->saveFile("fragments.dcm", file->getDataset()->getOriginalXfer()).good());
    ASSERT_LT(std::filesystem::file_size("fragments.dcm"), 1000000u);

    const std::optional<std::string> outcome = testsupport::RunInChild([&picture] {
        CDcmConverter converter;
        CDib back;
        CapturedOutput output;
        converter.ReadDcmFile(&back, "fragments.dcm", nullptr);
        return (SamePicture(picture, back) ? "same\n" : "not the picture\n") + output.err;
    });
    ASSERT_TRUE(outcome) << "the read did not end";
    EXPECT_EQ(*outcome, "same\n");
}

// The decoders write a sample of up to 8 bits in a byte and one of up to 16 in two, whatever Bits
// Allocated says: in wider pixels only part of the frame would be written, and the rest of the
// picture rendered from whatever memory held. Such a file is refused with its reason.
TEST_F(DcmReader, AFrameOfNarrowerSamplesThanItsPixelsIsRefused) {
    struct Case {
        const char* option;
        int stored; // bits of the stored samples: 8, or 12 or 16 in 16-bit words
        Uint16 bitsAllocated;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"+eb", 8, 16, "frame of 8-bit samples for a picture of 16 bits allocated"},
        {"+e1", 8, 16, "frame of 8-bit samples for a picture of 16 bits allocated"},
        {"+ee", 12, 32, "frame of 12-bit samples for a picture of 32 bits allocated"},
        {"+e1", 16, 32, "frame of 16-bit samples for a picture of 32 bits allocated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.stored));
        CDcmConverter converter;
        ASSERT_EQ(StorePicture(converter, MakePicture(24, 16, 8), 1, 1, 1), 0);
        auto source = LoadDicom(GetImageFilePath(1, 1, 1));
        ASSERT_TRUE(source);
        DcmDataset& dataset = *source->getDataset();
        if (c.stored > 8) {
            const Uint8* bytes = nullptr;
            unsigned long count = 0;
            ASSERT_TRUE(dataset.findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
            std::vector<Uint16> words(bytes, bytes + count);
            for (Uint16& word : words)
                word = Uint16(word << (c.stored - 8));
            ASSERT_TRUE(dataset.putAndInsertUint16Array(DCM_PixelData, words.data(), words.size()).good());
            ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsAllocated, 16).good());
            ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsStored, Uint16(c.stored)).good());
            ASSERT_TRUE(dataset.putAndInsertUint16(DCM_HighBit, Uint16(c.stored - 1)).good());
        }
        ASSERT_TRUE(SaveDicom(*source, "source.dcm"));
        int code = -1;
        RunProgram({"/usr/bin/dcmcjpeg", c.option, "source.dcm", "jpeg.dcm"}, &code);
        ASSERT_EQ(code, 0);
        auto file = LoadDicom("jpeg.dcm");
        ASSERT_TRUE(file);
        {
            CDib whole;
            ASSERT_EQ(converter.ReadDcmFile(&whole, "jpeg.dcm", nullptr), 0);
            ASSERT_FALSE(whole.IsEmpty()) << "the file as compressed reads";
        }
        ASSERT_TRUE(file->getDataset()->putAndInsertUint16(DCM_BitsAllocated, c.bitsAllocated).good());
        ASSERT_TRUE(file->saveFile("wide.dcm", file->getDataset()->getOriginalXfer()).good());

        CDib picture;
        CapturedOutput output;
        EXPECT_EQ(converter.ReadDcmFile(&picture, "wide.dcm", nullptr), 0);
        EXPECT_TRUE(picture.IsEmpty());
        EXPECT_THAT(output.err,
                    HasSubstr(std::string("Error: cannot load DICOM image (damaged compressed pixel data: ") +
                              c.reason + ")"));
        EXPECT_FALSE(std::filesystem::exists("dcm_t.bmp"));
    }
}

// A JPEG stream as small as it can be: a frame header of `code` claiming side x side pixels of
// `components` components of `precision` bits, a Huffman table of a single one-bit code (a difference
// of 0, and for DCT frames the end of every block), and a scan of a few bytes (of the DC coefficients
// alone in a progressive frame). Decoded, it makes the whole frame from the zeros that the decoder
// supplies past the data's end.
std::string ClaimingStream(unsigned char code, unsigned precision, unsigned side, unsigned components) {
    const auto segment = [](unsigned char marker, const std::string& payload) {
        const std::size_t length = payload.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)} +
               payload;
    };
    const bool lossless = code == 0xC3;
    std::string frame{static_cast<char>(precision),   static_cast<char>(side >> 8),
                      static_cast<char>(side & 0xFF), static_cast<char>(side >> 8),
                      static_cast<char>(side & 0xFF), static_cast<char>(components)};
    std::string scan{static_cast<char>(components)};
    for (unsigned c = 0; c < components; ++c) {
        frame += {static_cast<char>(c + 1), '\x11', '\0'};
        scan += {static_cast<char>(c + 1), '\0'};
    }
    scan += lossless       ? std::string("\x01\x00\x00", 3)
            : code == 0xC2 ? std::string("\x00\x00\x00", 3)
                           : std::string("\x00\x3F\x00", 3);
    std::string oneCode(17, '\0');
    oneCode[1] = 1;  // one code of length 1 ...
    oneCode += '\0'; // ... for the symbol 0
    std::string tables = std::string(1, '\x00') + oneCode.substr(1);
    if (!lossless)
        tables += std::string(1, '\x10') + oneCode.substr(1);
    std::string stream = "\xFF\xD8";
    if (!lossless)
        stream += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    stream += segment(code, frame) + segment(0xC4, tables) + segment(0xDA, scan);
    return stream + std::string(6, '\0') + "\xFF\xD9";
}

// Small files that claim a huge picture, their frame headers matching Rows and Columns: the decoders
// would write the whole frame at Bits Allocated for each of its samples, and the rendering after
// them, before the damage showed. They are refused first, at the cost of a small picture's read: four
// 16-bit and four 8-bit samples are more than a work buffer may take; three 8-bit ones or one 8-bit or
// 12-bit one more than a kilobyte of sequential or progressive data can code, as is a progressive
// colour frame whose data codes its smallest component alone; and a progressive frame of 200 scans,
// each a pass over every block, has more than a frame may.
TEST_F(DcmReader, ASmallFileClaimingAHugePictureIsRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        const char* option; // compresses the file whose data set and syntax the case takes
        std::string stream;
        Uint16 samples;
        Uint16 bits;
        const char* photometric;
        const char* reason;
        const char* detail = ""; // also in the message
        Uint16 side = 13000;
    };
    using testsupport::ProgressiveStream;
    const std::vector<Case> cases = {
        {"four 16-bit samples, lossless", "+e1", ClaimingStream(0xC3, 16, 13000, 4), 4, 16, "CMYK",
         "Picture too large"},
        {"four 8-bit samples, baseline", "+eb", ClaimingStream(0xC0, 8, 13000, 4), 4, 8, "CMYK",
         "Picture too large"},
        {"colour, baseline", "+eb", ClaimingStream(0xC0, 8, 13000, 3), 3, 8, "RGB",
         "damaged compressed pixel data: ", "bytes cannot hold a frame of 13000 x 13000 x 3"},
        {"grey, progressive", "+ep", ClaimingStream(0xC2, 8, 13000, 1), 1, 8, "MONOCHROME2",
         "damaged compressed pixel data: ", "bytes cannot hold a frame of 13000 x 13000 x 1"},
        {"12-bit grey, progressive", "+ep", ClaimingStream(0xC2, 12, 13000, 1), 1, 16, "MONOCHROME2",
         "damaged compressed pixel data: ", "bytes cannot hold a frame of 13000 x 13000 x 1"},
        {"colour, progressive", "+ep", ClaimingStream(0xC2, 8, 13000, 3), 3, 8, "RGB",
         "damaged compressed pixel data: ", "bytes cannot hold a frame of 13000 x 13000 x 3"},
        {"colour, progressive, only the smallest component coded", "+ep",
         ProgressiveStream({13376, 13376, {{4, 4, false}, {1, 1, true}, {1, 1, false}}, 0}), 3, 8, "RGB",
         "damaged compressed pixel data: ", "bytes cannot hold a frame of 13376 x 13376 x 3", 13376},
        {"grey, progressive, 200 scans", "+ep", ProgressiveStream({7150, 7150, {{}}, 200}), 1, 8,
         "MONOCHROME2", "damaged compressed pixel data: ", "frame of more than 100 scans", 7150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(CompressedPicture(MakePicture(16, 8, 24), c.option, "jpeg.dcm"));
        auto file = LoadDicom("jpeg.dcm");
        ASSERT_TRUE(file);
        const FirstFragment first = FirstFragmentOf(*file);
        ASSERT_TRUE(first.item);
        std::string stream = c.stream;
        if (stream.size() % 2 != 0)
            stream.push_back('\0');
        ASSERT_TRUE(PutBytes(*first.item, stream));
        DcmDataset& dataset = *file->getDataset();
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_Rows, c.side).good());
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_Columns, c.side).good());
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_SamplesPerPixel, c.samples).good());
        ASSERT_TRUE(dataset.putAndInsertString(DCM_PhotometricInterpretation, c.photometric).good());
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_PlanarConfiguration, 0).good());
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsAllocated, c.bits).good());
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_BitsStored, c.bits).good());
        ASSERT_TRUE(dataset.putAndInsertUint16(DCM_HighBit, Uint16(c.bits - 1)).good());
        ASSERT_TRUE(file->saveFile("claims.dcm", dataset.getOriginalXfer()).good());
        ASSERT_LT(std::filesystem::file_size("claims.dcm"), stream.size() + 2000u);

        const std::optional<testsupport::MeasuredRun> run = testsupport::RunMeasuredInChild(
            [] {
                CDcmConverter reader;
                CDib picture;
                CapturedOutput output;
                const int result = reader.ReadDcmFile(&picture, "claims.dcm", nullptr);
                return std::to_string(result) + (picture.IsEmpty() ? " empty\n" : " picture\n") + output.err;
            },
            std::chrono::seconds(120));
        ASSERT_TRUE(run) << "the read did not end";
        EXPECT_THAT(run->text, ::testing::StartsWith("0 empty\n"));
        EXPECT_THAT(run->text, HasSubstr(std::string("Error: cannot load DICOM image (") + c.reason));
        EXPECT_THAT(run->text, HasSubstr(c.detail));
        EXPECT_LT(run->growthMb, 64) << "the frame's memory was taken";
    }
}

// A named pipe in place of a picture's file fails the read at once instead of waiting for a writer.
TEST_F(DcmReader, NamedPipeIsRefusedWithoutWaiting) {
    ASSERT_TRUE(testsupport::MakeNamedPipe("pipe.dcm"));
    CDcmConverter converter;
    CDib picture;
    PicActions history{};
    CapturedOutput output;
    EXPECT_TRUE(testsupport::ReturnsWithin(
        [&] {
            converter.ReadDcmFile(&picture, "pipe.dcm", nullptr);
            converter.ReadDcmFile(&picture, "pipe.dcm", &history);
        },
        "pipe.dcm"));
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_THAT(output.err, HasSubstr("Error: cannot load DICOM image (a named pipe, not a file)"));
}

// The rendering "./dcm_t.bmp": the stored rows in stored order behind the reader's own headers (72
// dpi, the grey table for grey pictures).
TEST_F(DcmReader, RenderingHoldsTheStoredRowsBehindItsHeaders) {
    CDcmConverter converter;
    const CDib grey = MakePicture(5, 3, 8);
    ASSERT_EQ(StorePicture(converter, grey, 1, 1, 1), 0);
    CDib back;
    ASSERT_EQ(converter.ReadDcmFile(&back, GetImageFilePath(1, 1, 1), nullptr), 0);
    const std::string f = Get("dcm_t.bmp");
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t>(f[at + i]);
        return v;
    };
    ASSERT_EQ(f.size(), 1078u + 8 * 3);
    EXPECT_EQ(f.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), f.size());
    EXPECT_EQ(u32(10), 1078u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 3u);
    EXPECT_EQ(u32(26), 1u | 8u << 16); // one plane, 8 bits
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 24u);
    EXPECT_EQ(u32(38), 2835u);
    EXPECT_EQ(u32(42), 2835u);
    EXPECT_EQ(u32(46), 256u);
    EXPECT_EQ(u32(50), 256u);
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(u32(54 + 4 * i), i * 0x010101u);
    for (int row = 0; row < 3; ++row) {
        const std::vector<std::uint8_t> stored = StoredRow(grey, row);
        EXPECT_EQ(f.substr(1078 + 8 * row, 5), std::string(stored.begin(), stored.end())) << row;
    }
}

// The picture read is the rendering "./dcm_t.bmp" as loading it gives it, header and row padding
// included, for rows with and without padding; every grey level comes back as it was stored.
TEST_F(DcmReader, PictureIsTheRenderingAsLoaded) {
    CDcmConverter converter;
    struct Case {
        std::int32_t width;
        int bits;
    };
    for (const Case c : {Case{16, 8}, Case{17, 8}, Case{8, 24}, Case{5, 24}}) {
        SCOPED_TRACE(std::to_string(c.width) + "/" + std::to_string(c.bits));
        CDib stored;
        ASSERT_TRUE(stored.Create(c.width, 16, c.bits));
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < c.width * (c.bits / 8); ++x)
                stored.GetBits()[std::size_t(y) * stored.GetStride() + std::size_t(x)] =
                    std::uint8_t(x + 16 * y + (x >= 16 ? 101 : 0));
        ASSERT_EQ(StorePicture(converter, stored, 1, 1, 1), 0);
        CDib back;
        ASSERT_EQ(converter.ReadDcmFile(&back, GetImageFilePath(1, 1, 1), nullptr), 0);
        EXPECT_TRUE(SamePicture(stored, back));
        CDib loaded;
        ASSERT_TRUE(loaded.Load("dcm_t.bmp"));
        ASSERT_FALSE(back.IsEmpty());
        EXPECT_EQ(*back.GetHandle(), *loaded.GetHandle());
    }
}

TEST_F(DcmReader, MissingArgumentsPrintTheirLines) {
    CDcmConverter converter;
    CDib picture;
    CapturedOutput output;
    EXPECT_EQ(converter.ReadDcmFile(nullptr, "a.dcm", nullptr), 1);
    EXPECT_EQ(converter.ReadDcmFile(&picture, "", nullptr), 1);
    EXPECT_EQ(converter.ConvertDcm2Cdib(nullptr, "a.dcm", nullptr), 1);
    EXPECT_EQ(output.out, "ERROR/ReadDcmFile: the inputed strInDcmFile or CpicDib is NULL\r\n"
                          "ERROR/ReadDcmFile: the inputed strInDcmFile or CpicDib is NULL\r\n"
                          "ERROR/ConvertDcm2Cdib: the inputed strInDcmFile is NULL\r\n");
}

TEST_F(DcmReader, SavedEditsAreReplayedOnlyWithoutAHistory) {
    CDcmConverter converter;
    const std::string path = GetImageFilePath(1, 1, 1);
    const CDib stored = MakePicture(5, 3, 24);
    ASSERT_EQ(StorePicture(converter, stored, 1, 1, 1), 0);
    CDib working = Copy(stored);
    PicActions history{};
    const PicAction rotate{PA_ROTATE90, 0};
    const PicAction negative{PA_NEGATIVE, 0};
    ASSERT_EQ(converter.doPicAction(&working, &history, &rotate), 0);
    ASSERT_EQ(converter.doPicAction(&working, &history, &negative), 0);
    ASSERT_EQ(converter.SaveDcmFile(path, &history), 0);

    CDib shown;
    ASSERT_EQ(converter.ReadDcmFile(&shown, path, nullptr), 0);
    EXPECT_TRUE(SamePicture(working, shown));
    EXPECT_EQ(shown.GetWidth(), 3);

    CDib raw;
    PicActions fromFile{};
    ASSERT_EQ(converter.ReadDcmFile(&raw, path, &fromFile), 0);
    EXPECT_TRUE(SamePicture(stored, raw));
    EXPECT_EQ(fromFile.saveNum, 1u);
    EXPECT_EQ(fromFile.saves[0].actionNum, 2u);
    EXPECT_EQ(fromFile.saves[0].actions[0].type, PA_ROTATE90);
    EXPECT_EQ(fromFile.saves[0].actions[1].type, PA_NEGATIVE);
    EXPECT_EQ(fromFile.saves[1].actionNum, 0u); // an empty current save
}

} // namespace
