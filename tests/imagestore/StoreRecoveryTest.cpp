// Settling a study folder after a process died while it stored: which temporaries count as whole
// picture files, what is put in place, what is removed, and when the folder is not judged at all.
#include "imagestore/StoreRecovery.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using storerecovery::IsWholePictureFile;
using storerecovery::SettleStudyFolder;
using Ids = std::vector<std::uint32_t>;

class StoreRecoveryTest : public StoreScratchDir {
protected:
    void SetUp() override {
        StoreScratchDir::SetUp();
        output_.emplace();
    }
    void TearDown() override {
        output_.reset();
        StoreScratchDir::TearDown();
    }
    // The bytes of a picture file as the store writes it.
    static std::string PictureBytes(std::int32_t width, std::int32_t height, int bits) {
        CDcmConverter converter;
        EXPECT_EQ(StorePicture(converter, MakePicture(width, height, bits), 99, 1, 1), STORE_OK);
        const std::string bytes = Get(GetImageFilePath(99, 1, 1));
        fs::remove_all("Images/99");
        return bytes;
    }
    static std::string File(std::uint32_t image) { return GetImageFilePath(7, 3, image); }
    static std::string Temporary(std::uint32_t image, const char* suffix) {
        return "Images/7/3/." + std::to_string(image) + ".dcm." + suffix;
    }

    std::optional<CapturedOutput> output_;
};

TEST_F(StoreRecoveryTest, OnlyAPictureFileReadToItsEndIsWhole) {
    // Odd and even pixel lengths, grey and colour, and a file whose history has been rewritten.
    for (const auto& [width, height, bits] :
         {std::tuple{13, 7, 8}, std::tuple{6, 4, 8}, std::tuple{5, 3, 24}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << "x" << bits);
        const std::string whole = PictureBytes(width, height, bits);
        Put("whole.dcm", whole);
        EXPECT_TRUE(IsWholePictureFile("whole.dcm"));
        // Cut anywhere: in the preamble, the meta header, the data set, the pixel data, the last byte;
        // and where the elements before the pixel data end whole, with and without its header.
        const std::size_t pixelData = whole.rfind(std::string("\xE0\x7F\x10\x00", 4));
        ASSERT_NE(pixelData, std::string::npos);
        std::vector<std::size_t> cuts{pixelData, pixelData + 12};
        for (std::size_t cut = 0; cut < whole.size(); cut += (cut < 140 || cut + 40 > whole.size()) ? 1 : 7)
            cuts.push_back(cut);
        for (const std::size_t cut : cuts) {
            Put("cut.dcm", whole.substr(0, cut));
            EXPECT_FALSE(IsWholePictureFile("cut.dcm")) << "cut at " << cut << " of " << whole.size();
        }
    }
    CDcmConverter converter;
    ASSERT_EQ(StorePicture(converter, MakePicture(8, 8, 8), 7, 3, 1), STORE_OK);
    CDib shown;
    PicActions history{};
    ASSERT_EQ(converter.ReadDcmFile(&shown, File(1), &history), STORE_OK);
    const PicAction rotate{PA_ROTATE90, 0};
    ASSERT_EQ(converter.doPicAction(&shown, &history, &rotate), STORE_OK);
    ASSERT_EQ(converter.SaveDcmFile(File(1), &history), STORE_OK);
    EXPECT_TRUE(IsWholePictureFile(File(1)));

    Put("text.dcm", std::string(200, 'x'));
    EXPECT_FALSE(IsWholePictureFile("text.dcm"));
    EXPECT_FALSE(IsWholePictureFile("missing.dcm"));
    EXPECT_FALSE(IsWholePictureFile("Images")); // a folder
}

TEST_F(StoreRecoveryTest, MissingFilesGetTheirWholeTemporariesAndEveryOtherTemporaryGoes) {
    const std::string whole = PictureBytes(13, 7, 8);
    const std::string older = PictureBytes(4, 4, 24);
    const std::string half = whole.substr(0, whole.size() / 2);
    fs::create_directories("Images/7/3");
    Put(File(1), whole); // whole, beside a rewrite that did not finish
    Put(Temporary(1, "a1b2c3d4"), half);
    Put(Temporary(2, "Zz09Yy18"), whole); // the kill came between the flush and the rename
    Put(Temporary(3, "q1w2e3r4"), half);  // the kill came while it was written
    /* 4: no file, no temporary */        // the kill came before the file was begun
    Put(Temporary(5, "olderOne"), older); // a whole one and a newer half one
    Put(Temporary(5, "newerOne"), half);
    fs::last_write_time(Temporary(5, "olderOne"),
                        fs::last_write_time(Temporary(5, "newerOne")) - std::chrono::hours(1));
    Put(Temporary(9, "deadBeef"), whole); // of no live row
    Put("Images/7/3/.keep", "not a temporary");
    Put("Images/7/3/6.dcm.a1b2c3d4", "not hidden: not a temporary");

    const std::optional<Ids> gone = SettleStudyFolder(7, 3, {1, 2, 3, 4, 5});
    ASSERT_TRUE(gone);
    EXPECT_EQ(*gone, Ids{}) << "3 and 4 are older than 5, put in place: no store cut short leaves that";
    EXPECT_EQ(Listing("Images/7/3"),
              (std::vector<std::string>{".keep", "1.dcm", "2.dcm", "5.dcm", "6.dcm.a1b2c3d4"}));
    EXPECT_EQ(Get(File(1)), whole);
    EXPECT_EQ(Get(File(2)), whole);
    EXPECT_EQ(Get(File(5)), older);
    EXPECT_EQ(output_->err, "");

    // Settled: a second look changes nothing.
    EXPECT_EQ(SettleStudyFolder(7, 3, {1, 2, 5}), Ids{});
}

TEST_F(StoreRecoveryTest, AStoreThatCannotBeSeenIsNotJudged) {
    // No ./Images: moved away or not mounted; nothing is judged and nothing made.
    EXPECT_FALSE(SettleStudyFolder(7, 3, {1, 2}));
    EXPECT_FALSE(fs::exists("Images"));
    // An empty one, as a mount point without its disk.
    fs::create_directory("Images");
    EXPECT_FALSE(SettleStudyFolder(7, 3, {1, 2}));
    // ./Images a file: no folder can be read.
    fs::remove("Images");
    Put("Images", "a file");
    EXPECT_FALSE(SettleStudyFolder(7, 3, {1, 2}));
    fs::remove("Images");

    // A store with pictures whose study folder is not there (never made, or on a disk not mounted):
    // not judged either. Once it is there, empty, it holds nothing to judge the rows by.
    fs::create_directories("Images/8/1");
    EXPECT_FALSE(SettleStudyFolder(7, 3, {1, 2}));
    fs::create_directories("Images/7/3");
    EXPECT_EQ(SettleStudyFolder(7, 3, {1, 2}), Ids{});
    EXPECT_EQ(SettleStudyFolder(7, 3, {}), Ids{});
}

TEST_F(StoreRecoveryTest, AMissingFileIsGoneOnlyWhenOlderPicturesAreThereAndNoNewerOne) {
    struct Case {
        const char* name;
        std::vector<std::string> entries; // the folder's files
        Ids live;
        Ids gone;
    };
    const std::vector<Case> cases = {
        {"the newest store cut short", {"1.dcm", "2.dcm"}, {1, 2, 3}, {3}},
        {"several stores cut in a row", {"1.dcm", "2.dcm"}, {1, 2, 3, 4, 5}, {3, 4, 5}},
        {"older pictures whose rows are deleted", {"1.dcm", "2.dcm"}, {3, 4}, {3, 4}},
        {"a file gone from the middle", {"1.dcm", "3.dcm"}, {1, 2, 3}, {}},
        {"a deleted row's newer picture", {"1.dcm", "5.dcm"}, {1, 3}, {}},
        {"only newer pictures: a mount point stored onto", {"7.dcm"}, {5, 6, 7}, {}},
        {"an empty folder", {}, {1, 2}, {}},
        {"names that are no picture's", {"1.dcm.txt", "01.dcm", "x.dcm", ".dcm", "4294967296.dcm"}, {2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("Images");
        fs::create_directories("Images/7/3");
        for (const std::string& entry : c.entries)
            Put("Images/7/3/" + entry, "");
        EXPECT_EQ(SettleStudyFolder(7, 3, c.live), c.gone);
    }
}

TEST_F(StoreRecoveryTest, ScratchBitmapTemporariesGoAndNothingElse) {
    Put(".Cdib_t.bmp.AbCdEf12", "BM half");
    Put(".Cdib_t.bmp.0123abcd", "");
    Put("Cdib_t.bmp", "the converter removes it before each use");
    Put(".orvex.ini.AbCdEf12", "the settings layer's");
    storerecovery::RemoveScratchTemporaries();
    EXPECT_EQ(Listing("."), (std::vector<std::string>{".orvex.ini.AbCdEf12", "Cdib_t.bmp"}));
}

} // namespace
