// Writing a picture as a new DICOM file and reading it back.
#include "DicomFixture.h"
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include "tests/support/WithoutAccessOverride.h"

#include <dcmtk/dcmdata/dcuid.h>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>

using ::testing::HasSubstr;

namespace {

struct PictureCase {
    int bitCount;
    std::int32_t width;
    std::int32_t height;
};

// gtest finds this PrintTo overload by argument-dependent lookup and uses it to print a parameter
// in failure messages. For example, {24, 33, 5} prints as "24-bit 33x5".
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.bitCount << "-bit " << c.width << "x" << c.height;
}

// Builds the suffix of each instantiated test name from the parameter, so {8, 101, 7} becomes
// "8bit_101x7". Each listed case gives a distinct name made only of letters, digits and
// underscores, which gtest requires.
std::string CaseName(const ::testing::TestParamInfo<PictureCase>& info) {
    return std::to_string(info.param.bitCount) + "bit_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

// Each test gets the scratch folder of StoreScratchDir together with one PictureCase from the list
// instantiated below.
class PictureRoundTrip : public StoreScratchDir, public ::testing::WithParamInterface<PictureCase> {};

// Every element of the data set, in file order, with its VR and value.
TEST_P(PictureRoundTrip, WritesEveryHeaderElementInTagOrder) {
    const auto [bits, width, height] = GetParam();
    // Only 24-bit pictures are colour; 8-bit pictures are grey. This choice drives the samples,
    // photometric and window values expected below.
    const bool colour = bits == 24;
    CDcmConverter converter;
    // Stores under patient 7, study 1, image 12, which the converter writes to Images/7/1/12.dcm.
    // A return of 0 means success.
    ASSERT_EQ(StorePicture(converter, MakePicture(width, height, bits), 7, 1, 12), 0);
    EXPECT_EQ(converter.GetInstanceCounter(), 1u);
    auto file = LoadDicom("Images/7/1/12.dcm");
    ASSERT_TRUE(file);
    DcmDataset* ds = file->getDataset();

    // One expected data set element. An empty value means the element must be present with zero
    // length, not left out.
    struct Expected {
        DcmTagKey tag;
        DcmEVR vr;
        std::string value; // "*" checked below
    };
    // Listed in ascending tag order, because a dcmtk data set keeps its elements sorted by tag.
    // Index i of getElement therefore lines up with index i here.
    std::vector<Expected> expected = {
        {DCM_SpecificCharacterSet, EVR_CS, "ISO_IR 100"},
        {DCM_InstanceCreationDate, EVR_DA, "*"},
        {DCM_InstanceCreationTime, EVR_TM, "*"},
        {DCM_SOPClassUID, EVR_UI, "1.2.840.10008.5.1.4.1.1.7"},
        {DCM_SOPInstanceUID, EVR_UI, "*"},
        {DCM_StudyDate, EVR_DA, ""},
        {DCM_ContentDate, EVR_DA, ""},
        {DCM_AcquisitionDateTime, EVR_DT, ""},
        {DCM_StudyTime, EVR_TM, ""},
        {DCM_ContentTime, EVR_TM, ""},
        {DCM_AccessionNumber, EVR_SH, ""},
        {DCM_Modality, EVR_CS, "OT"},
        {DCM_ConversionType, EVR_CS, "WSD"},
        {DCM_Manufacturer, EVR_LO, ""},
        {DCM_ReferringPhysicianName, EVR_PN, ""},
        {DCM_PatientName, EVR_PN, "bb"},
        {DCM_PatientID, EVR_LO, ""},
        {DCM_PatientBirthDate, EVR_DA, "aa"},
        {DCM_PatientSex, EVR_CS, ""},
        {DCM_StudyInstanceUID, EVR_UI, ""},
        {DCM_SeriesInstanceUID, EVR_UI, ""},
        {DCM_StudyID, EVR_SH, ""},
        {DCM_SeriesNumber, EVR_IS, "1"},
        {DCM_InstanceNumber, EVR_IS, "0"},
        {DCM_SamplesPerPixel, EVR_US, colour ? "3" : "1"},
        {DCM_PhotometricInterpretation, EVR_CS, colour ? "RGB" : "MONOCHROME2"},
        {DCM_PlanarConfiguration, EVR_US, "0"},
        {DCM_NumberOfFrames, EVR_IS, "1"},
        {DCM_Rows, EVR_US, std::to_string(height)},
        {DCM_Columns, EVR_US, std::to_string(width)},
        {DCM_BitsAllocated, EVR_US, "8"},
        {DCM_BitsStored, EVR_US, "8"},
        {DCM_HighBit, EVR_US, "7"},
        {DCM_PixelRepresentation, EVR_US, "0"},
        {DCM_BurnedInAnnotation, EVR_CS, "YES"},
        {DCM_WindowCenter, EVR_DS, colour ? "8388608" : "128"},
        {DCM_WindowWidth, EVR_DS, colour ? "16777216" : "256"},
        {DCM_RescaleIntercept, EVR_DS, "0"},
        {DCM_RescaleSlope, EVR_DS, "1"},
        {DCM_ConceptNameCodeSequence, EVR_SQ, ""},
        {DCM_DocumentTitle, EVR_ST, "Orvex Dcm Pic"},
        {DCM_MIMETypeOfEncapsulatedDocument, EVR_LO, "application/pic"},
        {DCM_PixelData, EVR_OB, "*"},
    };
    // A grey picture has one sample per pixel and gets no PlanarConfiguration element. Removing
    // the entry keeps the remaining indices aligned with the file.
    if (!colour)
        std::erase_if(expected, [](const Expected& e) { return e.tag == DCM_PlanarConfiguration; });

    // Checking the count first stops the test before expected[i] could be read past its end.
    ASSERT_EQ(ds->card(), expected.size());
    for (unsigned long i = 0; i < ds->card(); ++i) {
        DcmElement* element = ds->getElement(i);
        const Expected& e = expected[i];
        SCOPED_TRACE(DcmTag(e.tag).getTagName());
        // A fatal check here, so that one misplaced element ends the loop instead of reporting
        // every later element as wrong.
        ASSERT_EQ(element->getTag().getXTag(), e.tag);
        EXPECT_EQ(element->getTag().getEVR(), e.vr);
        // The sequence is compared by its item count, and it must hold no items.
        if (e.vr == EVR_SQ) {
            EXPECT_EQ(static_cast<DcmSequenceOfItems*>(element)->card(), 0u);
        } else if (e.value != "*") {
            EXPECT_EQ(ElementText(ds, e.tag), e.value);
            // Requiring zero length makes sure the empty text comes from an empty element.
            if (e.value.empty()) {
                EXPECT_EQ(element->getLength(), 0u);
            }
        }
    }
    // The DA value must be exactly eight digits and the TM value exactly six, so a time with a
    // fraction would fail.
    EXPECT_TRUE(std::regex_match(ElementText(ds, DCM_InstanceCreationDate), std::regex("[0-9]{8}")));
    EXPECT_TRUE(std::regex_match(ElementText(ds, DCM_InstanceCreationTime), std::regex("[0-9]{6}")));
    EXPECT_THAT(ElementText(ds, DCM_SOPInstanceUID), ::testing::StartsWith(SITE_INSTANCE_UID_ROOT));
    // The meta header must name explicit VR little endian and the same secondary capture class as
    // SOPClassUID.
    EXPECT_EQ(ElementText(file->getMetaInfo(), DCM_TransferSyntaxUID),
              UID_LittleEndianExplicitTransferSyntax);
    EXPECT_EQ(ElementText(file->getMetaInfo(), DCM_MediaStorageSOPClassUID),
              UID_SecondaryCaptureImageStorage);
}

TEST_P(PictureRoundTrip, PixelDataStartsWithTheBottomRowAndReadsBackUpright) {
    const auto [bits, width, height] = GetParam();
    const CDib picture = MakePicture(width, height, bits);
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, picture, 7, 1, 12), 0);

    auto file = LoadDicom("Images/7/1/12.dcm");
    ASSERT_TRUE(file);
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(file->getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
    // Bytes in one unpadded row. For example, 33 pixels at 24 bits give 33 * 3 = 99.
    const std::size_t rowBytes = std::size_t(width) * (bits / 8);
    // Rows without padding; the element itself has even length, as DICOM requires.
    ASSERT_EQ(count, (rowBytes * height + 1) & ~std::size_t(1));
    // Row 101x7 at 8 bits gives 707 bytes, rounded to an element length of 708. The loop reads
    // only the 707 row bytes and never the pad byte.
    for (std::int32_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row(pixels + y * rowBytes, pixels + (y + 1) * rowBytes);
        std::vector<std::uint8_t> expected = StoredRow(picture, y); // stored row 0 is the bottom row
        // For colour, the first and third byte of each 3-byte pixel are swapped before comparing.
        // For example, row bytes 0..2 of the expectation become StoredRow bytes 2, 1, 0.
        if (bits == 24)
            for (std::size_t x = 0; x < rowBytes; x += 3) {
                std::swap(expected[x], expected[x + 2]); // the file holds red, green, blue
            }
        ASSERT_EQ(row, expected) << "row " << y;
    }

    // Reading back must give the same picture whether or not a history record is requested. A
    // newly written file carries no saves, so saveNum stays 0.
    for (const bool withHistory : {false, true}) {
        SCOPED_TRACE(withHistory ? "with history" : "without history");
        CDib back;
        PicActions history{};
        // A null history pointer is accepted and means the caller wants no history.
        EXPECT_EQ(converter.ReadDcmFile(&back, "Images/7/1/12.dcm", withHistory ? &history : nullptr), 0);
        EXPECT_TRUE(SamePicture(picture, back));
        EXPECT_EQ(history.saveNum, 0u);
    }
    // The Cdib_t.bmp temporary made while writing must be gone, while dcm_t.bmp made while reading
    // is still present.
    EXPECT_FALSE(std::filesystem::exists("Cdib_t.bmp"));
    EXPECT_TRUE(std::filesystem::exists("dcm_t.bmp")); // the rendering of the picture read last stays
}

// The cases include odd widths (101 and 33), whose BMP rows carry padding that the DICOM rows
// lack. They also include 1x1 pictures of both depths, a 640x480 colour picture and a wide grey
// one.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureRoundTrip,
                         ::testing::Values(PictureCase{8, 101, 7}, PictureCase{24, 33, 5},
                                           PictureCase{8, 1, 1}, PictureCase{24, 1, 1},
                                           PictureCase{24, 640, 480}, PictureCase{8, 1200, 3}),
                         CaseName);

using DcmWriter = StoreScratchDir;

TEST_F(DcmWriter, GreyLevelsAreStoredAndReadBackUnchanged) {
    // Every grey level, so a rendering that stretched or windowed the values would show.
    CDib picture;
    // A 256x2 grey picture. Row 0 is a ramp through every level from 0 to 255.
    ASSERT_TRUE(picture.Create(256, 2, 8));
    for (int x = 0; x < 256; ++x) {
        picture.GetBits()[x] = std::uint8_t(x);
        // Row 1 is reached through the stride. Its first half cycles through 50..69 (x = 25 gives
        // 55) and its second half is all 90.
        picture.GetBits()[picture.GetStride() + x] = std::uint8_t(x < 128 ? 50 + x % 20 : 90);
    }
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, picture, 1, 2, 3), 0);
    CDib back;
    // GetImageFilePath(1, 2, 3) names the same file that StorePicture wrote for these numbers.
    ASSERT_EQ(converter.ReadDcmFile(&back, GetImageFilePath(1, 2, 3), nullptr), 0);
    EXPECT_TRUE(SamePicture(picture, back));

    // A narrow range must not be stretched either.
    CDib narrow;
    // Values 50..100 only. A rendering that stretched to the minimum and maximum would turn 50
    // into 0, and SamePicture would then fail.
    ASSERT_TRUE(narrow.Create(3, 1, 8));
    narrow.GetBits()[0] = 50;
    narrow.GetBits()[1] = 75;
    narrow.GetBits()[2] = 100;
    // The same converter stores a second image, number 4, in the folders it already made.
    ASSERT_EQ(StorePicture(converter, narrow, 1, 2, 4), 0);
    ASSERT_EQ(converter.ReadDcmFile(&back, GetImageFilePath(1, 2, 4), nullptr), 0);
    EXPECT_TRUE(SamePicture(narrow, back));
}

TEST_F(DcmWriter, SecondPictureOfAStudyFindsItsFoldersAndCountsInstances) {
    CDcmConverter converter;
    // Two pictures of the same patient and study, one grey and one colour. The second store must
    // reuse the existing folders.
    ASSERT_EQ(StorePicture(converter, MakePicture(4, 3, 8), 7, 1, 12), 0);
    ASSERT_EQ(StorePicture(converter, MakePicture(4, 3, 24), 7, 1, 13), 0);
    // The listing holds exactly the folders and two files, so no temporary file is left beside
    // them.
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"Images", "Images/7", "Images/7/1", "Images/7/1/12.dcm",
                                                      "Images/7/1/13.dcm"}));
    auto second = LoadDicom("Images/7/1/13.dcm");
    ASSERT_TRUE(second);
    // The first file written by this converter had InstanceNumber "0" (checked in the test above),
    // and the second has "1".
    EXPECT_EQ(ElementText(second->getDataset(), DCM_InstanceNumber), "1");
    EXPECT_NE(ElementText(second->getDataset(), DCM_SOPInstanceUID),
              ElementText(LoadDicom("Images/7/1/12.dcm")->getDataset(), DCM_SOPInstanceUID));
}

TEST_F(DcmWriter, IndependentReaderSeesSecondaryCaptureExplicitLittleEndianAndPrivateGroup) {
    // The test fails, rather than being skipped, when the dcmtk dump tool is not installed at this
    // path.
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dcmdump")) << "dcmdump of the dcmtk package is needed";
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(5, 4, 24), 3, 2, 1), 0);
    // The fixture's scratch folder is joined with the relative path the converter wrote, giving
    // the path passed to the tool.
    const std::string path = (dir_ / "Images/3/2/1.dcm").string();
    int code = -1;
    // RunProgram returns the tool's output and stores its exit status in code.
    std::string dump = RunProgram({"/usr/bin/dcmdump", path}, &code);
    ASSERT_EQ(code, 0) << dump;
    EXPECT_THAT(dump, HasSubstr("(0002,0010) UI =LittleEndianExplicit"));
    EXPECT_THAT(dump, HasSubstr("(0008,0016) UI =SecondaryCaptureImageStorage"));
    EXPECT_THAT(dump, HasSubstr("(0002,0002) UI =SecondaryCaptureImageStorage"));
    // The empty ConceptNameCodeSequence is written with an explicit length and zero items.
    EXPECT_THAT(dump, HasSubstr("(0040,a043) SQ (Sequence with explicit length #=0)"));
    EXPECT_THAT(dump, HasSubstr("(7fe0,0010) OB "));
    // A freshly written file has no element in group 0021.
    EXPECT_THAT(dump, ::testing::Not(HasSubstr("(0021,")));

    // A history with one save holding one rotate action.
    PicActions history{};
    history.saves[0].actionNum = 1;
    history.saves[0].actions[0] = {PA_ROTATE90, 0};
    // SaveDcmFile rewrites the file in place. The checks after it show it still uses explicit
    // little endian and now carries the 0021 group.
    ASSERT_EQ(converter.SaveDcmFile(path, &history), 0);
    dump = RunProgram({"/usr/bin/dcmdump", path}, &code);
    ASSERT_EQ(code, 0) << dump;
    EXPECT_THAT(dump, HasSubstr("(0002,0010) UI =LittleEndianExplicit"));
    EXPECT_THAT(dump, HasSubstr("(0021,0010) LO [Orvex corporation change Info]"));
    EXPECT_THAT(dump, HasSubstr("(0021,2001) UL 1"));
    EXPECT_THAT(dump, HasSubstr("(0021,2003) UL 1"));
    EXPECT_THAT(dump, HasSubstr("(0021,2004) US 10\\0\\0\\0"));
}

// A BMP file as another program might write it.
struct BmpSpec {
    std::int32_t width = 5;
    std::int32_t height = 3;
    int bits = 8;
    std::uint32_t compression = 0;
    int paletteEntries = 256;
    long pixelBytes = -1; // -1: the full padded array
};

// Builds a BMP image: a 14-byte file header, a 40-byte info header, paletteEntries * 4 zero
// palette bytes, then the pixel bytes. Header fields not written here stay zero.
std::string MakeBmp(const BmpSpec& s, std::uint8_t seed = 1) {
    // Each row is width times bytes per pixel, rounded up to a multiple of 4. Depths below 8 bits
    // count as one byte per pixel, and a negative width counts as 0. For example, 101 grey pixels
    // give 104 bytes and 3 colour pixels give 12.
    const std::uint32_t stride =
        ((std::uint32_t(s.width > 0 ? s.width : 0) * (s.bits / 8 ? s.bits / 8 : 1)) + 3) & ~3u;
    // A negative height (a top-down BMP) still gives its absolute row count.
    const std::uint32_t rows = std::uint32_t(s.height < 0 ? -s.height : s.height);
    const std::uint32_t palette = std::uint32_t(s.paletteEntries) * 4;
    // With 256 palette entries the pixel data starts at 54 + 1024 = 1078.
    const std::uint32_t offset = 54 + palette;
    // pixelBytes lets the file hold fewer pixel bytes than its header declares.
    const std::size_t bytes = s.pixelBytes >= 0 ? std::size_t(s.pixelBytes) : std::size_t(stride) * rows;
    std::string b(offset + bytes, '\0');
    // BMP fields are little endian, so the low byte is written first.
    auto put16 = [&](int at, std::uint32_t v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    };
    auto put32 = [&](int at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    // The standard BMP offsets: 2 file size, 10 pixel offset, 14 info header size, 18 width, 22
    // height, 26 planes, 28 bit count, 30 compression (0 uncompressed, 1 RLE8).
    put32(2, std::uint32_t(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, std::uint32_t(s.width));
    put32(22, std::uint32_t(s.height));
    put16(26, 1);
    put16(28, std::uint32_t(s.bits));
    put32(30, s.compression);
    // The seed shifts the byte pattern, so files built with different seeds have different pixels.
    for (std::size_t i = 0; i < bytes; ++i)
        b[offset + i] = char((i * 11 + seed) & 0xFF);
    return b;
}

TEST_F(DcmWriter, BmpReaderDropsRowPaddingAndSwapsColourOrder) {
    CDcmConverter converter;
    // 101 grey pixels make a file row of 104 bytes, padded to a multiple of 4.
    Put("grey.bmp", MakeBmp({101, 2, 8, 0, 256, -1}));
    PicPixelInfo info;
    ASSERT_EQ(converter.getBmpPixelData("grey.bmp", &info), 0);
    EXPECT_EQ(info.width, 101);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.bitCount, 8);
    ASSERT_EQ(info.size, 202u); // the file pads each row to 104 bytes
    ASSERT_EQ(info.data.size(), 202u);
    const std::string file = Get("grey.bmp");
    for (int x = 0; x < 101; ++x) {
        // Output rows follow the file's row order. The second row starts 104 bytes after the first
        // in the file, but 101 bytes after it in the output.
        EXPECT_EQ(info.data[x], std::uint8_t(file[54 + 1024 + x]));
        EXPECT_EQ(info.data[101 + x], std::uint8_t(file[54 + 1024 + 104 + x]));
    }

    // A 3x2 colour image with no palette. Its 9-byte rows are padded to 12 in the file.
    Put("colour.bmp", MakeBmp({3, 2, 24, 0, 0, -1}));
    ASSERT_EQ(converter.getBmpPixelData("colour.bmp", &info), 0);
    const std::string colour = Get("colour.bmp");
    ASSERT_EQ(info.size, 18u);
    // Byte k of each output pixel equals byte 2 - k of the file pixel, turning the file's blue,
    // green, red order into red, green, blue.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(info.data[row * 9 + x * 3 + k],
                          std::uint8_t(colour[54 + row * 12 + x * 3 + (2 - k)]));
}

TEST_F(DcmWriter, BmpReaderRefusesWhatItCannotStore) {
    struct Bad {
        const char* name;
        BmpSpec spec;
        const char* line;
    };
    // Both messages begin with the same text. Failures while reading pixels add an errno value
    // after it.
    const char* header = "ERROR: ReadJpegFileNoDecompress read file failed\r\n";
    const char* pixels = "ERROR: ReadJpegFileNoDecompress read file failed,(errno=";
    // Unsupported depths, a top-down image, RLE compression and zero width are refused from the
    // header alone. Width 70000 exceeds 65535, the largest value a US Columns element holds. The
    // last two cases declare more pixel bytes than the file holds: the huge one claims 900,000,000
    // bytes but has 16.
    const Bad cases[] = {
        {"32-bit", {4, 2, 32, 0, 0, -1}, header},
        {"16-bit", {4, 2, 16, 0, 0, -1}, header},
        {"1-bit", {4, 2, 1, 0, 2, -1}, header},
        {"top-down", {4, -2, 8, 0, 256, -1}, header},
        {"RLE", {4, 2, 8, 1, 256, -1}, header},
        {"zero width", {0, 2, 8, 0, 256, -1}, header},
        {"too wide for Columns", {70000, 1, 8, 0, 256, 0}, header},
        {"short pixel array", {5, 3, 24, 0, 0, 20}, pixels},
        {"huge header, tiny file", {30000, 30000, 8, 0, 256, 16}, pixels},
    };
    CDcmConverter converter;
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Put("bad.bmp", MakeBmp(c.spec));
        CapturedOutput output;
        PicPixelInfo info;
        // Each refusal returns 1 and leaves info.data empty.
        EXPECT_EQ(converter.getBmpPixelData("bad.bmp", &info), 1);
        EXPECT_THAT(output.out, ::testing::StartsWith(c.line));
        EXPECT_TRUE(info.data.empty());
    }
    // Three bytes, too short for a header, give the header message.
    Put("short.bmp", "BM\x10");
    CapturedOutput output;
    PicPixelInfo info;
    EXPECT_EQ(converter.getBmpPixelData("short.bmp", &info), 1);
    EXPECT_EQ(converter.getBmpPixelData("none.bmp", &info), 1);
    // Only three lines are expected in total, so the call with a null info pointer prints only its
    // own message and never reports the missing file.
    EXPECT_EQ(converter.getBmpPixelData("none.bmp", nullptr), 1);
    EXPECT_EQ(output.out, std::string(header) + "ERROR/getBmpPixelData :Can't open bmp file(none.bmp)\n" +
                              "getPixelData:pstPicInfo is null\r\n");
}

TEST_F(DcmWriter, MissingOrEmptyPictureWritesNothing) {
    CDcmConverter converter;
    const CDib empty;
    const CDib picture = MakePicture(3, 3, 8);
    CapturedOutput output;
    // A null picture, an empty CDib and an empty output path each return 1 with the same message.
    EXPECT_EQ(converter.convertCdib2Dcm(nullptr, "./Images/1/1/1.dcm", 1, 1, 1, 0, "aa", "bb", "cc"), 1);
    EXPECT_EQ(converter.convertCdib2Dcm(&empty, "./Images/1/1/1.dcm", 1, 1, 1, 0, "aa", "bb", "cc"), 1);
    EXPECT_EQ(converter.convertCdib2Dcm(&picture, "", 1, 1, 1, 0, "aa", "bb", "cc"), 1);
    const std::string line = "ERROR/convertCdib2Dcm: the inputed picDib or strOutDcmFile is NULL\r\n";
    EXPECT_EQ(output.out, line + line + line);
    // No folder is created for any of these calls.
    EXPECT_TRUE(Listing(".").empty());

    // Called on its own, the file converter has no identity texts and writes nothing.
    Put("in.bmp", MakeBmp({5, 3, 8, 0, 256, -1}));
    output.Clear();
    // On a fresh converter this call fails with the message below and creates no output file.
    EXPECT_EQ(converter.convertFile2Dcm("in.bmp", 2, "out.dcm"), 1);
    EXPECT_EQ(output.out, "ERROR/convertFile2Dcm:the m_dcmPicInfo is NULL\r\n");
    EXPECT_FALSE(std::filesystem::exists("out.dcm"));
}

TEST_F(DcmWriter, ConvertCdib2DcmReportsFailedWrite) {
    CDcmConverter converter;
    const CDib picture = MakePicture(3, 3, 24);
    CapturedOutput output;
    // The output folder does not exist. The failure is reported on the error stream together with
    // the path.
    EXPECT_EQ(converter.convertCdib2Dcm(&picture, "./Elsewhere/1.dcm", 1, 1, 1, 0, "aa", "bb", "cc"), 1);
    EXPECT_THAT(output.err, HasSubstr(": writing file: ./Elsewhere/1.dcm\n"));
    EXPECT_FALSE(std::filesystem::exists("Cdib_t.bmp"));
    // The Images/1/1 folders are still made from the patient and study numbers, even though the
    // write fails.
    EXPECT_EQ(Listing("."), (std::vector<std::string>{"Images", "Images/1", "Images/1/1"}));
}

// A folder of the picture's path that cannot be made is named with its reason, and nothing is written.
TEST_F(DcmWriter, AFolderThatCannotBeMadeIsReportedWithItsReason) {
    namespace fs = std::filesystem;
    const CDib picture = MakePicture(3, 3, 8);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
        std::vector<std::string> left; // in Images afterwards
    };
    const std::vector<Case> cases = {
        {"a read-only Images",
         [] {
             // Images is made readable and searchable only, so making a folder inside it fails
             // with Permission denied.
             fs::create_directory("Images");
             fs::permissions("Images", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "Error: cannot make the folder ./Images/1: Permission denied: writing file: ./Images/1/1/1.dcm\n",
         {}},
        {"a file in place of the patient's folder",
         [] {
             fs::create_directory("Images");
             // A plain file named 1 stands where the patient's folder would go.
             Put("Images/1", "a file");
         },
         "Error: cannot make the folder ./Images/1: Not a directory: writing file: ./Images/1/1/1.dcm\n",
         {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets up its own Images, and the loop removes it at the end of the case.
        c.make();
        CDcmConverter converter;
        CapturedOutput output;
        {
            // The store runs only while this guard is alive, and the guard's scope ends before the
            // checks.
            const testsupport::WithoutAccessOverride asAUser;
            EXPECT_EQ(StorePicture(converter, picture, 1, 1, 1), 1);
        }
        EXPECT_EQ(output.err, c.reason);
        EXPECT_FALSE(fs::exists("Cdib_t.bmp"));
        // Full owner permissions are restored so that Listing can read Images and remove_all can
        // delete it.
        fs::permissions("Images", fs::perms::owner_all);
        EXPECT_EQ(Listing("Images"), c.left);
        fs::remove_all("Images");
    }
}

TEST_F(DcmWriter, StaleCdibTempIsNeverTakenForThePicture) {
    CDcmConverter converter;
    // A 9x9 image with seed 77 differs from the 4x2 picture, so reading the stale file back would
    // fail SamePicture.
    Put("Cdib_t.bmp", MakeBmp({9, 9, 8, 0, 256, -1}, 77)); // left by an earlier run
    const CDib picture = MakePicture(4, 2, 8);
    ASSERT_EQ(StorePicture(converter, picture, 1, 1, 1), 0);
    CDib back;
    ASSERT_EQ(converter.ReadDcmFile(&back, GetImageFilePath(1, 1, 1), nullptr), 0);
    EXPECT_TRUE(SamePicture(picture, back));

    // A temporary that cannot be replaced fails the conversion instead of storing the old one.
    std::filesystem::create_directory("Cdib_t.bmp");
    CapturedOutput output;
    // The store returns 1 and no file appears at the image's path.
    EXPECT_EQ(StorePicture(converter, picture, 1, 1, 2), 1);
    EXPECT_EQ(output.out, "ERROR/convertCdib2Dcm: can't save Cdib_t.bmp\r\n");
    EXPECT_FALSE(std::filesystem::exists(GetImageFilePath(1, 1, 2)));
}

} // namespace
