// ImportImageFile: each format reaches the study through its loader, and the TIFF road through the
// converter program with its files and its bounded wait.
#include "acquire/ImportImageFile.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/ImageLoaders.h"

#include "tests/platform/dib/DibTestSupport.h"
#include "tests/platform/dib/LibraryFixtures.h"
#include "tests/records/RecordsScratch.h"

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dibtest::Le16;
using dibtest::Le32;

// The picture is small enough that every channel stays in a byte. For x up to 5 and y up to 3,
// Colour gives red 0 to 200, green 0 to 180 and blue 200 down to 150.
constexpr int kW = 6, kH = 4;

// Red rises with x, green with y and blue falls with x. For example, Colour(2, 3) is 80 << 16 |
// 180 << 8 | 180.
std::uint32_t Colour(int x, int y) {
    return std::uint32_t(x * 40) << 16 | std::uint32_t(y * 60) << 8 | std::uint32_t(200 - x * 10);
}
// The largest value is GreyLevel(5, 3) = 150 + 21 = 171, so each level is a valid index into the
// grey palette.
std::uint32_t GreyLevel(int x, int y) {
    return std::uint32_t(x * 30 + y * 7);
}

// A 24-bit uncompressed TGA, bottom row first.
std::string TgaBytes() {
    std::string f(2, '\0');
    f.push_back(2);
    f.append(5, '\0');
    Le16(f, 0);
    Le16(f, 0);
    Le16(f, kW);
    Le16(f, kH);
    f.push_back(24);
    f.push_back(0);
    for (int y = kH - 1; y >= 0; --y)
        for (int x = 0; x < kW; ++x) {
            // The pixel is written low byte first, that is blue, green and red, taken from
            // Colour's packing.
            const std::uint32_t v = Colour(x, y);
            f.push_back(char(v));
            f.push_back(char(v >> 8));
            f.push_back(char(v >> 16));
        }
    return f;
}

// An 8-bit PCX with a grey palette, every byte written as a run of one.
std::string PcxBytes() {
    std::string f;
    f += {10, 5, 1, 8};
    Le16(f, 0);
    Le16(f, 0);
    Le16(f, kW - 1);
    Le16(f, kH - 1);
    Le16(f, 72);
    Le16(f, 72);
    f.append(48, '\0');
    f.push_back(0);
    f.push_back(1);
    Le16(f, kW);
    Le16(f, 1);
    f.append(58, '\0');
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            f.push_back(char(0xC1));
            f.push_back(char(GreyLevel(x, y)));
        }
    f.push_back(12);
    for (int i = 0; i < 256; ++i)
        f += {char(i), char(i), char(i)};
    return f;
}

// A 32-bit BI_RGB bitmap file.
std::string Bmp32Bytes() {
    // The size field counts the 54 header bytes plus 6 x 4 pixels of 4 bytes each, which gives
    // 150.
    std::string f = "BM";
    Le32(f, 54 + kW * kH * 4);
    Le32(f, 0);
    Le32(f, 54);
    Le32(f, 40);
    Le32(f, kW);
    Le32(f, kH);
    Le16(f, 1);
    Le16(f, 32);
    Le32(f, 0);
    Le32(f, kW * kH * 4);
    Le32(f, 2835);
    Le32(f, 2835);
    Le32(f, 0);
    Le32(f, 0);
    for (int y = kH - 1; y >= 0; --y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t v = Colour(x, y);
            // Every fourth byte is 0x7F. The 24-bit test expects it to be dropped and the three
            // colour bytes kept.
            f += {char(v), char(v >> 8), char(v >> 16), char(0x7F)};
        }
    return f;
}

bool WriteTiff(const std::string& path) {
    dibtest::TiffPage page;
    page.width = kW;
    page.height = kH;
    page.samples = 3;
    page.photometric = PHOTOMETRIC_RGB;
    // Sample 0 takes the shift of 16, giving red, then green, then blue. This makes the TIFF match
    // Colour in RGB order.
    page.sample = [](int x, int y, int s) { return (Colour(x, y) >> (16 - 8 * s)) & 0xFF; };
    return dibtest::WriteTiff(path, {page});
}

class ImportImageFileTest : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        SetStoreSink([](StoreStream, std::string_view) {});
        const DbRequest patient = NewPatient("Anna", "Brown");
        Load(patient.patient.PatientID);
        // The test pictures live under pictures/. This keeps them apart from the converter's fixed
        // working names in the test directory.
        fs::create_directory("pictures");
    }
    void TearDown() override {
        SetStoreSink({});
        RecordsDb::TearDown();
    }

    // The picture the study got last, as read back from its DICOM file.
    CDib LastStored() {
        CDib back;
        CDcmConverter reader;
        // Index -1 reads the study's newest image, so after each import this is the picture just
        // added.
        EXPECT_EQ(reader.ReadDcmFile(&back, g_curPatient.GetImagePath(-1), nullptr), STORE_OK);
        return back;
    }
    std::int64_t ImportRows() { return Count("SELECT count(*) FROM Image WHERE ImageType = 'Import'"); }

    // A converter script of the test's own (an absolute path), run in place of readtif.
    ImportSetup FakeConverter(const std::string& body, int attempts = 10,
                              std::chrono::milliseconds wait = 300ms) {
        const fs::path script = dir_ / "fake-readtif";
        Put(script, "#!/bin/sh\n" + body + "\n");
        // owner_all sets the execute bit, so the import can start the script directly by its path.
        fs::permissions(script, fs::perms::owner_all);
        ImportSetup setup;
        setup.converter = script.string();
        setup.attempts = attempts;
        setup.attemptWait = wait;
        return setup;
    }
    static ImportSetup RealConverter() {
        ImportSetup setup;
        // This uses the real readtif with ImportSetup's default attempts and wait.
        setup.converter = std::string(ORVEX_PROGRAM_DIR) + "/readtif";
        return setup;
    }
};

TEST_F(ImportImageFileTest, EachFormatIsStoredWithThePixelsItsLoaderGives) {
    // The JPEG is also copied under .jpe and .Jpeg extensions. The three cases show that these
    // spellings and mixed case all reach the JPEG loader.
    ASSERT_TRUE(dibtest::WriteJpeg("pictures/upper.JPG", kW, kH, JCS_RGB, 3, [](int x, int y, int s) {
        return (Colour(x, y) >> (16 - 8 * s)) & 0xFF;
    }));
    fs::copy_file("pictures/upper.JPG", "pictures/other.jpe");
    fs::copy_file("pictures/upper.JPG", "pictures/long.Jpeg");
    ASSERT_TRUE(dibtest::WriteGif("pictures/p.gif", {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, [] {
        dibtest::GifFrame frame;
        frame.width = kW;
        frame.height = kH;
        // Four palette entries cycle along the diagonals, so every index in the GIF is used.
        frame.index = [](int x, int y) { return (x + y) % 4; };
        return std::vector<dibtest::GifFrame>{frame};
    }()));
    Put("pictures/p.tga", TgaBytes());
    Put("pictures/p.PCX", PcxBytes());
    dibtest::MakePicture(24, kW, kH, Colour).Save("pictures/p24.bmp");
    ASSERT_TRUE(WriteTiff("pictures/p.TIFF"));

    struct Case {
        const char* file;
        std::function<bool(const std::string&, CDib&)> load; // what the picture must equal
    };
    // The expected picture comes from the same loader class run on the same file. Its block is
    // copied into out, so the check compares the stored picture with what that loader gives.
    const auto with = []<typename Loader>(Loader) {
        return [](const std::string& path, CDib& out) {
            Loader loader;
            return loader.Load(path) &&
                   out.Create(loader.GetDib()->GetHandle()->data(), loader.GetDib()->GetHandle()->size());
        };
    };
    const Case cases[] = {
        {"pictures/upper.JPG", with(CJpeg{})},
        {"pictures/other.jpe", with(CJpeg{})},
        {"pictures/long.Jpeg", with(CJpeg{})},
        {"pictures/p.gif", with(CGif{})},
        {"pictures/p.tga", with(CTga{})},
        {"pictures/p.PCX", with(CPcx{})},
        {"pictures/p24.bmp", [](const std::string& p, CDib& out) { return out.Load(p); }},
        {"pictures/p.TIFF", with(CTif{})},
    };
    std::int64_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case adds exactly one Import row, so the running count is checked after every file.
        ASSERT_TRUE(ImportImageFile(c.file, RealConverter()));
        EXPECT_EQ(ImportRows(), ++stored);
        CDib expected;
        ASSERT_TRUE(c.load(c.file, expected));
        EXPECT_TRUE(dibtest::SameBlock(LastStored(), expected));
    }
    EXPECT_EQ(g_curPatient.GetImageCount(), std::uint32_t(stored));
    // After the TIFF case, the converter's copy is gone and the source file is still there.
    EXPECT_FALSE(fs::exists(kImportTiffCopy));
    EXPECT_TRUE(fs::exists("pictures/p.TIFF"));
}

TEST_F(ImportImageFileTest, A32BitBitmapIsStoredWith24Bits) {
    Put("pictures/p32.bmp", Bmp32Bytes());
    ASSERT_TRUE(ImportImageFile("pictures/p32.bmp"));
    const CDib back = LastStored();
    EXPECT_EQ(back.GetBitCount(), 24);
    EXPECT_EQ(dibtest::Differences(back, kW, kH, Colour), "");
}

TEST_F(ImportImageFileTest, UnknownExtensionsAndBadFilesStoreNothing) {
    dibtest::MakePicture(24, kW, kH, Colour).Save("pictures/p.dib");
    fs::copy_file("pictures/p.dib", "pictures/p.png");
    fs::copy_file("pictures/p.dib", "pictures/noextension");
    Put("pictures/bad.jpg", "not a picture");
    Put("pictures/bad.gif", "GIF89a");
    for (const char* file : {"pictures/p.dib", "pictures/p.png", "pictures/noextension", "pictures/bad.jpg",
                             "pictures/bad.gif", "pictures/missing.bmp"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(ImportImageFile(file));
    }
    EXPECT_EQ(ImportRows(), 0);
    // Without a patient nothing is stored either.
    g_curPatient.Clear();
    EXPECT_FALSE(ImportImageFile("pictures/p.dib"));
    fs::rename("pictures/p.dib", "pictures/p.bmp");
    EXPECT_FALSE(ImportImageFile("pictures/p.bmp"));
    EXPECT_EQ(ImportRows(), 0);
}

TEST_F(ImportImageFileTest, ConverterGetsTheCopyByNameAndIsLoadedOnlyOnceItHasEnded) {
    ASSERT_TRUE(WriteTiff("pictures/p.tif"));
    dibtest::MakePicture(24, kW, kH, Colour).Save("pictures/converted.bmp");
    dibtest::MakePicture(8, 2, 2, GreyLevel).Save("pictures/early.bmp");
    // A stale bitmap must not be taken; the converter writes another picture first and the right
    // one only just before it ends, longer after its start than one attempt waits.
    Put(kImportBitmap, "stale");
    // The script fails with its own exit code unless three things hold. It must be called with
    // exactly the two fixed names. The copy must match the source byte for byte. No old bitmap may
    // exist. The 0.4 s sleep is longer than one 300 ms attempt, so an import that loaded early
    // would store early.bmp.
    const ImportSetup setup =
        FakeConverter("[ \"$1 $2\" = 'impt_t.tif edit_t.bmp' ] || exit 2\n"
                      "cmp -s impt_t.tif pictures/p.tif || exit 3\n"
                      "[ -e edit_t.bmp ] && exit 4\n"
                      "cp pictures/early.bmp edit_t.bmp; sleep 0.4; cp pictures/converted.bmp edit_t.bmp");
    ASSERT_TRUE(ImportImageFile("pictures/p.tif", setup));
    EXPECT_EQ(dibtest::Differences(LastStored(), kW, kH, Colour), "");
    EXPECT_FALSE(fs::exists(kImportTiffCopy));
    EXPECT_TRUE(fs::exists(kImportBitmap)); // left in place
}

TEST_F(ImportImageFileTest, ConverterThatNeverEndsIsKilledAndNothingIsStored) {
    ASSERT_TRUE(WriteTiff("pictures/p.tif"));
    // Three attempts of 20 ms give up long before the 60 s sleep. exec makes the recorded pid the
    // sleeping process itself. The .part file is never renamed into the bitmap the import waits
    // for.
    const ImportSetup setup =
        FakeConverter("echo $$ > pid; cp pictures/p.tif edit_t.bmp.part; exec sleep 60", 3, 20ms);
    EXPECT_FALSE(ImportImageFile("pictures/p.tif", setup));
    EXPECT_EQ(ImportRows(), 0);
    EXPECT_FALSE(fs::exists(kImportTiffCopy));
    ASSERT_FALSE(Get("pid").empty());
    EXPECT_EQ(::kill(std::stoi(Get("pid")), 0), -1); // killed and reaped

    // A converter that cannot be started, or that fails, stores nothing either.
    ImportSetup missing;
    // A converter path that does not exist cannot be started, and the import must then report
    // failure.
    missing.converter = (dir_ / "no-such-readtif").string();
    EXPECT_FALSE(ImportImageFile("pictures/p.tif", missing));
    // A converter that exits with 1 without writing a bitmap also stores nothing.
    EXPECT_FALSE(ImportImageFile("pictures/p.tif", FakeConverter("exit 1")));
    EXPECT_EQ(ImportRows(), 0);
    EXPECT_FALSE(fs::exists(kImportTiffCopy));
}

// A colour TIFF whose strips are random bytes is not converted, so no black picture is stored.
TEST_F(ImportImageFileTest, ATiffWhoseStripsCannotBeDecodedStoresNothing) {
    dibtest::TiffPage page;
    page.width = kW;
    page.height = kH;
    page.samples = 3;
    page.photometric = PHOTOMETRIC_RGB;
    // The strips are declared LZW but hold 200 random bytes, so the converter cannot decode them.
    page.compression = COMPRESSION_LZW;
    ASSERT_TRUE(
        dibtest::WriteTiffWithStoredStrips("pictures/damaged.tif", page, {dibtest::RandomBytes(200, 3)}));
    EXPECT_FALSE(ImportImageFile("pictures/damaged.tif", RealConverter()));
    EXPECT_EQ(ImportRows(), 0);
    EXPECT_FALSE(fs::exists(kImportTiffCopy));
}

TEST_F(ImportImageFileTest, TheConvertersOwnInputIsNeitherReplacedNorRemoved) {
    ASSERT_TRUE(WriteTiff(kImportTiffCopy));
    const std::string before = Get(kImportTiffCopy);
    // The converter's own input name is imported twice, first by its relative name and then by its
    // absolute path. Both imports store a row, and the file's bytes are unchanged afterwards.
    ASSERT_TRUE(ImportImageFile(kImportTiffCopy, RealConverter()));
    ASSERT_TRUE(ImportImageFile((dir_ / "impt_t.tif").string(), RealConverter()));
    EXPECT_EQ(Get(kImportTiffCopy), before);
    EXPECT_EQ(ImportRows(), 2);
}

TEST_F(ImportImageFileTest, AStaleBitmapThatCannotBeRemovedStopsTheImport) {
    ASSERT_TRUE(WriteTiff("pictures/p.tif"));
    // A non-empty directory stands where the bitmap goes, so it cannot be removed. The import
    // stops before launching the converter, which would otherwise have written ran.
    fs::create_directories(fs::path(kImportBitmap) / "inside");
    EXPECT_FALSE(ImportImageFile("pictures/p.tif", FakeConverter("echo ran > ran")));
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_EQ(ImportRows(), 0);
}

TEST(DuplicateGlobalBlock, CopiesTheBlockAndLeavesItAsItWas) {
    // A null block gives an empty optional rather than a copy.
    EXPECT_FALSE(DuplicateGlobalBlock(nullptr));
    const CDib::Block block = {1, 2, 3, 4, 5};
    const std::optional<CDib::Block> copy = DuplicateGlobalBlock(&block);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, block);
    // The copy has equal contents in separate storage, and the source block is left as it was.
    EXPECT_NE(copy->data(), block.data());
}

} // namespace
