// Reading pictures back from their DICOM files.
#include "DicomFixture.h"
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include <dcmtk/dcmdata/dcuid.h>

#include <gmock/gmock.h>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace {

using DcmReader = StoreScratchDir;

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
