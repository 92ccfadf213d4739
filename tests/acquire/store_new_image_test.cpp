// StoreNewImage: the image row and the DICOM file of a new picture, and what is left when one of
// them cannot be written.
#include "acquire/StoreNewImage.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "platform/dib/Dib.h"
#include "services/ImageSource.h"

#include "tests/records/RecordsScratch.h"

#include <filesystem>

namespace {

CDib Picture(std::int32_t width, std::int32_t height, int bits) {
    CDib picture;
    picture.Create(width, height, bits);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        // Each row gets only width × bits/8 bytes, so stride padding is left as Create made it;
        // the byte is (x·5 + y·11) truncated to 8 bits, e.g. a 24-bit row of 13 pixels has 39
        // bytes, and x = 38, y = 6 gives 256, which wraps to 0.
        for (std::size_t x = 0; x < std::size_t(width) * std::size_t(bits / 8); ++x)
            row[x] = std::uint8_t(x * 5 + std::size_t(y) * 11);
    }
    return picture;
}

// Equal only when width, height and bit count match and every row's pixel bytes match; padding
// past width × bits/8 is never compared, so two pictures with different strides can still be
// equal.
bool SamePixels(const CDib& a, const CDib& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    const std::size_t bytes = std::size_t(a.GetWidth()) * std::size_t(a.GetBitCount() / 8);
    for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
        if (std::memcmp(a.GetBits() + y * a.GetStride(), b.GetBits() + y * b.GetStride(), bytes) != 0)
            return false;
    }
    return true;
}

class StoreNewImageTest : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        // The sink drops all store output, so a failing case prints nothing; reports_ is cleared
        // after the load so each test counts only its own messages.
        SetStoreSink([](StoreStream, std::string_view) {});
        patient_ = NewPatient("Anna", "Berg");
        Load(patient_.patient.PatientID);
        reports_.clear();
    }
    void TearDown() override {
        SetStoreSink({});
        RecordsDb::TearDown();
    }
    std::int32_t PatientId() const { return patient_.patient.PatientID; }
    std::int32_t StudyId() const { return patient_.study.StudyID; }
    std::int64_t ImageRows() { return Count("SELECT count(*) FROM Image"); }

    DbRequest patient_{};
};

TEST_F(StoreNewImageTest, EachKindGivesARowWithItsTypeAndAFileWithThePicture) {
    struct Case {
        std::uint32_t kind;
        const char* type;
        int bits;
    };
    // Kind 7 has no name of its own and is expected to be stored with an empty ImageType.
    const Case cases[] = {{SRC_XRAY, "X-ray", 8},
                          {SRC_INTRACAMERA, "IntraCamera", 24},
                          {SRC_IMPORT, "Import", 24},
                          {SRC_SCANNER, "Scanner", 8},
                          {7, "", 8}};
    std::uint32_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CDib picture = Picture(13, 7, c.bits);
        ASSERT_TRUE(StoreNewImage(picture, c.kind));
        ++stored;
        // The picture is passed by const reference and must still hold its pixels after the store.
        EXPECT_FALSE(picture.IsEmpty()); // still the caller's

        ASSERT_EQ(g_curPatient.GetImageCount(), stored);
        // Images are appended in store order, so the one just stored is at index stored − 1.
        const ImageRecord& image = *g_curPatient.GetImage(static_cast<std::int32_t>(stored - 1));
        EXPECT_GT(image.ImageID, 0);
        EXPECT_EQ(image.StudyID, StudyId());
        EXPECT_EQ(image.PatientID, PatientId());
        EXPECT_EQ(image.AcquireMode, static_cast<std::int32_t>(c.kind));
        EXPECT_EQ(FieldToString(image.ImageType), c.type);
        EXPECT_EQ(Text(image.ImageDate), Text(now_));

        const db::Params id{std::int64_t{image.ImageID}};
        EXPECT_EQ(Column("SELECT ImageType FROM Image WHERE ImageID = ?", id), c.type);
        // Count returns the query's single value, here the row's AcquireMode.
        EXPECT_EQ(Count("SELECT AcquireMode FROM Image WHERE ImageID = ?", id), c.kind);
        EXPECT_EQ(Count("SELECT IDeleted FROM Image WHERE ImageID = ?", id), 0);

        const std::string path = GetImageFilePath(PatientId(), StudyId(), image.ImageID);
        EXPECT_EQ(path, g_curPatient.GetImagePath(static_cast<std::int32_t>(stored - 1)));
        CDib back;
        CDcmConverter reader;
        // Reads the written DICOM file back, so the check covers the pixels on disk, not just the
        // row.
        ASSERT_EQ(reader.ReadDcmFile(&back, path, nullptr), STORE_OK);
        EXPECT_TRUE(SamePixels(back, picture));
    }
    EXPECT_TRUE(reports_.empty());
}

TEST_F(StoreNewImageTest, NothingIsStoredWithoutPatientStudyOrPicture) {
    const CDib picture = Picture(4, 4, 8);
    // Three refusals in turn: an empty picture, then a context built from the loaded patient with
    // zero studies, then a cleared context; none may add a row or make the Images folder.
    EXPECT_FALSE(StoreNewImage(CDib{}, SRC_IMPORT));

    CPatientContext noStudy;
    noStudy.Build(g_curPatient.GetPatient(), 0, nullptr, 0, nullptr);
    EXPECT_FALSE(StoreNewImage(picture, SRC_IMPORT, noStudy));

    g_curPatient.Clear();
    EXPECT_FALSE(StoreNewImage(picture, SRC_IMPORT));

    EXPECT_EQ(ImageRows(), 0);
    EXPECT_FALSE(std::filesystem::exists("Images"));
}

TEST_F(StoreNewImageTest, FailedFileWriteKeepsAStudyOlderThanTheFiftyALoadBringsCurrent) {
    // With the first study that makes 51, and the load below names the first one, so the failed
    // store must leave that older study current.
    for (int i = 0; i < 50; ++i)
        NewStudy(PatientId());
    DbRequest load{};
    load.type = DBREQ_LOAD_PATIENT;
    load.patient = patient_.patient;
    load.study.StudyID = StudyId();
    load.context = &g_curPatient;
    ASSERT_TRUE(DoDbRequest(load));
    g_curPatient.SelectStudy(StudyId());
    ASSERT_EQ(g_curPatient.GetStudyCount(), 51u);

    // A plain file named Images stops the image folder from being made, so the file write fails
    // after the row exists.
    testsupport::WriteFile("Images", "not a folder");
    EXPECT_FALSE(StoreNewImage(Picture(4, 4, 8), SRC_IMPORT));
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, StudyId());
}

TEST_F(StoreNewImageTest, RefusedRequestAddsNoImageAndWritesNoFile) {
    // The trigger aborts every insert into Image, so the row step fails and the missing Images
    // folder shows that no file write is tried.
    look_.Execute("CREATE TRIGGER refuse BEFORE INSERT ON Image BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(StoreNewImage(Picture(4, 4, 8), SRC_XRAY));
    EXPECT_EQ(reports_.size(), 1u); // the request builder's message
    EXPECT_EQ(g_curPatient.GetImageCount(), 0u);
    EXPECT_EQ(ImageRows(), 0);
    EXPECT_FALSE(std::filesystem::exists("Images"));
}

TEST_F(StoreNewImageTest, FailedFileWriteMarksTheRowDeletedAndReloads) {
    // A study with another study after it: the reload must keep the current one.
    ASSERT_TRUE(StoreNewImage(Picture(4, 4, 8), SRC_XRAY));
    NewStudy(PatientId());
    Load(PatientId());
    // SelectStudy returns the study's index; a result equal to the study count means the study was
    // not found.
    ASSERT_NE(g_curPatient.SelectStudy(StudyId()), g_curPatient.GetStudyCount());
    ASSERT_EQ(g_curPatient.GetImageCount(), 1u);

    // A file where the patient's folder should be: the picture's folder cannot be made.
    const std::string folder = "Images/" + std::to_string(PatientId());
    std::filesystem::remove_all(folder);
    // The folder is removed first, so WriteFile can leave a regular file in its place.
    testsupport::WriteFile(folder, "not a folder");

    EXPECT_FALSE(StoreNewImage(Picture(4, 4, 8), SRC_IMPORT));
    // Two rows: the earlier X-ray and the failed Import, which is kept but marked deleted.
    EXPECT_EQ(ImageRows(), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM Image WHERE IDeleted = 1 AND ImageType = 'Import'"), 1);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, StudyId());
    EXPECT_EQ(g_curPatient.GetImageCount(), 1u);
    EXPECT_EQ(FieldToString(g_curPatient.GetImage(0)->ImageType), "X-ray");
}

TEST_F(StoreNewImageTest, ARollbackThatFailsTooLeavesTheContextWithoutThePicture) {
    ASSERT_TRUE(StoreNewImage(Picture(4, 4, 8), SRC_XRAY));
    const std::string folder = "Images/" + std::to_string(PatientId());
    std::filesystem::remove_all(folder);
    testsupport::WriteFile(folder, "not a folder");
    // Inserts still work, but the update that marks the row deleted is refused, so the rollback
    // fails as well.
    look_.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON Image BEGIN SELECT RAISE(ABORT, 'refused'); END");
    reports_.clear();

    EXPECT_FALSE(StoreNewImage(Picture(4, 4, 8), SRC_IMPORT));
    EXPECT_EQ(reports_.size(), 1u); // the refused deletion, told by the request builder
    // Both rows stay with IDeleted = 0, yet the context below must still list only the X-ray.
    EXPECT_EQ(Count("SELECT count(*) FROM Image WHERE IDeleted = 0"), 2); // the row stays live
    ASSERT_EQ(g_curPatient.GetImageCount(), 1u);
    EXPECT_EQ(FieldToString(g_curPatient.GetImage(0)->ImageType), "X-ray");
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, StudyId());
}

} // namespace
