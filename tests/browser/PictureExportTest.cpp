/*
 * Checks picture export to BMP or JPEG files in a scratch folder. ExportTargetOf turns the chosen
 * name into a path and a format; it reads the last extension in any case and adds .bmp when the
 * file name has none. ExportPicture writes a CDib to that target and returns a result, and
 * ExportFailureMessage turns that result into text that names the file or the extension. The
 * fixture supplies a 64 x 48, 24-bit picture whose bytes all differ from their neighbours.
 */
#include "browser/PictureExport.h"

#include "platform/dib/ImageLoaders.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PictureExportTest : public testsupport::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        ASSERT_TRUE(picture.Create(64, 48, 24));
        std::uint8_t* bits = picture.GetBits();
        // Each byte, row padding included, gets its index times 7 cut to a byte, so the rows
        // differ and a byte moved in a round trip changes the comparison.
        for (std::size_t i = 0; i < picture.GetStride() * 48; ++i)
            bits[i] = static_cast<std::uint8_t>(i * 7);
    }
    CDib picture;
};

TEST(ExportTarget, FormatFollowsTheExtensionInAnyCase) {
    struct Row {
        const char* chosen;
        const char* path;
        ExportFormat format;
    };
    // Only the part after the last dot of the file name counts, so "a.bmp.txt" is refused, and a
    // trailing dot with nothing after it is refused too.
    const Row rows[] = {
        {"a.bmp", "a.bmp", ExportFormat::Bmp},       {"a.BMP", "a.BMP", ExportFormat::Bmp},
        {"a.dib", "a.dib", ExportFormat::Bmp},       {"a.Dib", "a.Dib", ExportFormat::Bmp},
        {"a.jpg", "a.jpg", ExportFormat::Jpeg},      {"a.JPG", "a.JPG", ExportFormat::Jpeg},
        {"a.jpe", "a.jpe", ExportFormat::Jpeg},      {"a.jpeg", "a.jpeg", ExportFormat::Jpeg},
        {"a.JPEG", "a.JPEG", ExportFormat::Jpeg},    {"a.png", "a.png", ExportFormat::Unsupported},
        {"a.", "a.", ExportFormat::Unsupported},     {"a.bmp.txt", "a.bmp.txt", ExportFormat::Unsupported},
        {"/x/a", "/x/a.bmp", ExportFormat::Bmp},     // no extension: the dialog's default
        {"/x.y/a", "/x.y/a.bmp", ExportFormat::Bmp}, // the folder's dot is not the name's
        {"a", "a.bmp", ExportFormat::Bmp},
    };
    for (const Row& r : rows) {
        const ExportTarget t = ExportTargetOf(r.chosen);
        EXPECT_EQ(t.path, r.path) << r.chosen;
        EXPECT_EQ(t.format, r.format) << r.chosen;
    }
}

TEST_F(PictureExportTest, BmpAndJpegAreWrittenAndReadBack) {
    ASSERT_EQ(ExportPicture(picture, ExportTargetOf("out.DIB")), ExportResult::Written);
    CDib bmp;
    ASSERT_TRUE(bmp.Load("out.DIB"));
    EXPECT_EQ(bmp.GetWidth(), 64);
    EXPECT_EQ(bmp.GetHeight(), 48);
    // BMP keeps every pixel, so the picture read back must match exactly; the lossy JPEG below is
    // checked only by its leading bytes and its size.
    EXPECT_EQ(bmp.ToArgb32TopDown(), picture.ToArgb32TopDown());

    ASSERT_EQ(ExportPicture(picture, ExportTargetOf("out.Jpeg")), ExportResult::Written);
    // A JPEG stream starts with the bytes FF D8, the start-of-image marker, followed by the FF of
    // the next marker.
    EXPECT_EQ(Get("out.Jpeg").substr(0, 3), "\xff\xd8\xff");
    CJpeg jpeg;
    ASSERT_TRUE(jpeg.Load("out.Jpeg"));
    EXPECT_EQ(jpeg.GetDib()->GetWidth(), 64);
    EXPECT_EQ(jpeg.GetDib()->GetHeight(), 48);
    EXPECT_FALSE(picture.IsEmpty()); // the JPEG was written from a copy
}

TEST_F(PictureExportTest, RefusedExtensionAndEmptyPictureWriteNothingAndSaySo) {
    const ExportTarget png = ExportTargetOf("out.png");
    EXPECT_EQ(ExportPicture(picture, png), ExportResult::Unsupported);
    EXPECT_NE(ExportFailureMessage(ExportResult::Unsupported, png).find(".png"), std::string::npos);
    CDib empty;
    EXPECT_EQ(ExportPicture(empty, ExportTargetOf("out.bmp")), ExportResult::NoPicture);
    // The no-picture message is not empty even when the target's extension is one that would be
    // refused.
    EXPECT_FALSE(ExportFailureMessage(ExportResult::NoPicture, png).empty());
    // Neither refusal may create a file, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(PictureExportTest, FailedOverwriteKeepsTheOldFile) {
    for (const char* name : {"old.bmp", "old.jpg"}) {
        Put(name, "old picture");
        // A file size limit stands in for a full disk: the write stops part way.
        testsupport::FileSizeLimit fullDisk(1000);
        ASSERT_TRUE(fullDisk.Ok());
        const ExportTarget target = ExportTargetOf(name);
        const ExportResult result = ExportPicture(picture, target);
        // The limit is lifted straight after the export, so it covers only the write under test
        // and not the checks that follow.
        fullDisk.Lift();
        EXPECT_EQ(result, ExportResult::WriteFailed) << name;
        EXPECT_EQ(Get(name), "old picture") << name;
        // The failure message must name the file that could not be written.
        EXPECT_NE(ExportFailureMessage(result, target).find(name), std::string::npos);
    }
    // Nothing but the two old files is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator{}),
              2);
}

TEST_F(PictureExportTest, WriteIntoAMissingFolderFails) {
    // A folder that does not exist gives WriteFailed for both formats, the same result as a write
    // that stops part way.
    EXPECT_EQ(ExportPicture(picture, ExportTargetOf("no/such/folder/out.bmp")), ExportResult::WriteFailed);
    EXPECT_EQ(ExportPicture(picture, ExportTargetOf("no/such/folder/out.jpg")), ExportResult::WriteFailed);
}

} // namespace
