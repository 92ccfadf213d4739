/*
 * Tests of the write requests and of patient loading. Writes go through DoDbRequest and are
 * checked in two places: in the request, where the handler writes back new ids and clock stamps,
 * and in the tables read through look_. Loads are checked as the raw reply block from g_patientDb,
 * read at fixed byte offsets, and in g_curPatient after a load request. The tests read the study
 * count at 32 and the image count at 36. Study records of 384 bytes start at 52, image records of
 * 368 bytes follow, and the block size is 56 plus the records.
 */
#include "RecordsScratch.h"

#include "records/DbMessage.h"
#include "records/DbReply.h"

namespace {

class WriteLoadTest : public RecordsDb {
protected:
    // Builds the message by hand instead of going through DoDbRequest: the patient id goes at byte
    // 8 of a load-type message. The reply comes back as the handler left it, so callers check that
    // it is set.
    std::unique_ptr<DbReply> LoadBlock(std::int32_t patientId) {
        DbMessage message = *DbMessage::ForType(DBREQ_LOAD_PATIENT);
        message.Write<std::int32_t>(8, patientId);
        std::unique_ptr<DbReply> reply;
        g_patientDb.HandleRequest(message, reply);
        return reply;
    }
    // `count` studies for the patient in one statement, dated one second apart.
    void AddStudies(std::int32_t patientId, int count) {
        // Studies are dated 2024-01-01 08:00:01, 08:00:02 and onward, so within one call a higher
        // id also has a later date; the count binds to the first placeholder and the patient to
        // the second.
        look_.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                      " INSERT INTO Study (PatientID, StudyDate, StudyNo)"
                      " SELECT ?, datetime('2024-01-01 08:00:00', '+' || i || ' seconds'), 'N' || i FROM n",
                      {std::int64_t{count}, std::int64_t{patientId}});
    }
};

TEST_F(WriteLoadTest, NewRecordsGetTheirIdsAndStampedDatesWrittenBack) {
    DbRequest first = NewPatient("Jane", "Doe", "1007", "S-1");
    EXPECT_GT(first.patient.PatientID, 0);
    EXPECT_EQ(first.study.PatientID, first.patient.PatientID);
    EXPECT_GT(first.study.StudyID, 0);
    EXPECT_EQ(Text(first.study.StudyDate), "2024-03-05 14:07:09");
    ASSERT_EQ(g_curPatient.GetStudyCount(), 1u);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, first.patient.PatientID);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, first.study.StudyID);
    EXPECT_EQ(g_curPatient.GetImageCount(), 0u);

    // A namesake with the same number is a patient of its own, with an id of its own.
    const DbRequest twin = NewPatient("Jane", "Doe", "1007");
    // Nothing checks for duplicates by name or number: the second Jane Doe 1007 gets a new, higher
    // id and becomes the current patient.
    EXPECT_GT(twin.patient.PatientID, first.patient.PatientID);

    now_ = At(2024, 3, 5, 15, 0, 0);
    const DbRequest study = NewStudy(first.patient.PatientID, "S-2");
    EXPECT_GT(study.study.StudyID, twin.study.StudyID);
    EXPECT_EQ(Text(study.study.StudyDate), "2024-03-05 15:00:00");
    // The new study belongs to `first`, yet the current patient stays the twin, which the last
    // NewPatient made current.
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, twin.patient.PatientID) << "type 2 touched the context";

    now_ = At(2024, 3, 5, 15, 1, 2);
    const DbRequest image = NewImage(first.patient.PatientID, study.study.StudyID, "Import");
    EXPECT_GT(image.image.ImageID, 0);
    EXPECT_EQ(Text(image.image.ImageDate), "2024-03-05 15:01:02");
    // A new image gets the same clock stamp for its date and its modify date.
    EXPECT_EQ(Text(image.image.IModifyDate), "2024-03-05 15:01:02");
    const db::Params id{std::int64_t{image.image.ImageID}};
    EXPECT_EQ(
        Column("SELECT PatientID || ' ' || ImageDate || ' ' || IModifyDate FROM Image WHERE ImageID = ?", id),
        std::to_string(first.patient.PatientID) + " 2024-03-05 15:01:02 2024-03-05 15:01:02");

    // An image of a study that does not exist is still stored, under patient 0.
    const DbRequest stray = NewImage(first.patient.PatientID, 9999);
    EXPECT_EQ(Count("SELECT PatientID FROM Image WHERE ImageID = ?", {std::int64_t{stray.image.ImageID}}), 0);
}

TEST_F(WriteLoadTest, UpdatesTouchesAndDeletesChangeOnlyTheirColumns) {
    DbRequest p = NewPatient("Jane", "Doe", "1007");
    const DbRequest image = NewImage(p.patient.PatientID, p.study.StudyID);
    // The clock moves on before the changes, so any column that a change stamps differs from the
    // creation stamps.
    now_ = At(2024, 4, 1, 10, 0, 0);

    DbRequest update{};
    update.type = DBREQ_UPDATE_PATIENT;
    update.patient = p.patient;
    CopyToField(update.patient.LastName, "Roe");
    const DbRequest updateBefore = update;
    ASSERT_TRUE(DoDbRequest(update));
    // An update writes nothing back into the request: its patient bytes are the same before and
    // after.
    EXPECT_EQ(std::memcmp(&update.patient, &updateBefore.patient, sizeof update.patient), 0);
    EXPECT_EQ(
        Column("SELECT LastName || '/' || FirstName || '/' || PCreatedOn FROM Patient WHERE PatientID = ?",
               {std::int64_t{p.patient.PatientID}}),
        "Roe/Jane/2024-03-05 14:07:09");

    DbRequest teeth{};
    teeth.type = DBREQ_UPDATE_IMAGE;
    teeth.image = image.image;
    CopyToField(teeth.image.ILocation, "1121");
    CopyToField(teeth.image.ImageType, "ignored");
    // An image update stores the location and stamps IModifyDate with the clock, but leaves
    // ImageType as it was.
    ASSERT_TRUE(DoDbRequest(teeth));
    const db::Params id{std::int64_t{image.image.ImageID}};
    EXPECT_EQ(
        Column("SELECT ILocation || '/' || ImageType || '/' || ImageDate || '/' || IModifyDate FROM Image"
               " WHERE ImageID = ?",
               id),
        "1121/X-ray/2024-03-05 14:07:09/2024-04-01 10:00:00");

    now_ = At(2024, 4, 2, 11, 0, 0);
    DbRequest touch{};
    touch.type = DBREQ_TOUCH_IMAGE;
    touch.image = image.image;
    ASSERT_TRUE(DoDbRequest(touch));
    // A touch stamps the modify date both in the request and in the row.
    EXPECT_EQ(Text(touch.image.IModifyDate), "2024-04-02 11:00:00");
    EXPECT_EQ(Column("SELECT IModifyDate FROM Image WHERE ImageID = ?", id), "2024-04-02 11:00:00");

    DbRequest del{};
    del.type = DBREQ_DELETE_IMAGE;
    del.image = image.image;
    ASSERT_TRUE(DoDbRequest(del));
    // Deleting sets IDeleted; the row stays in the table.
    EXPECT_EQ(Count("SELECT IDeleted FROM Image WHERE ImageID = ?", id), 1);
    // The study's next image still gets the id of its own new row.
    const DbRequest next = NewImage(p.patient.PatientID, p.study.StudyID);
    EXPECT_GT(next.image.ImageID, image.image.ImageID);

    DbRequest gone{};
    gone.type = DBREQ_DELETE_PATIENT;
    gone.patient.PatientID = p.patient.PatientID;
    ASSERT_TRUE(DoDbRequest(gone));
    EXPECT_EQ(Count("SELECT PDeleted FROM Patient WHERE PatientID = ?", {std::int64_t{p.patient.PatientID}}),
              1);
    // Deleting the patient flags only the patient row; its study, the only live one left in the
    // test, stays live.
    EXPECT_EQ(Count("SELECT count(*) FROM Study WHERE SDeleted = 0"), 1) << "studies keep their own flags";
    // Unknown ids change nothing.
    gone.patient.PatientID = 4242;
    // An unknown id still reports success.
    EXPECT_TRUE(DoDbRequest(gone));
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE PDeleted = 1"), 1);
}

TEST_F(WriteLoadTest, LoadKeepsTheFiftyNewestStudiesAndTheirImages) {
    // With 51 studies the oldest is left out, and its image with it, so two images remain; with
    // 50, every study and all three images come back.
    for (const int studies : {51, 50}) {
        SCOPED_TRACE(studies);
        const DbRequest p = NewPatient("P", std::to_string(studies));
        // Drops the first study that NewPatient made, so the patient has exactly `studies`
        // studies, all from AddStudies.
        look_.Execute("DELETE FROM Study WHERE PatientID = ?", {std::int64_t{p.patient.PatientID}});
        AddStudies(p.patient.PatientID, studies);
        const auto oldest = static_cast<std::int32_t>(
            Count("SELECT min(StudyID) FROM Study WHERE PatientID = ?", {std::int64_t{p.patient.PatientID}}));
        const auto newest = static_cast<std::int32_t>(
            Count("SELECT max(StudyID) FROM Study WHERE PatientID = ?", {std::int64_t{p.patient.PatientID}}));
        NewImage(p.patient.PatientID, oldest);
        NewImage(p.patient.PatientID, newest);
        NewImage(p.patient.PatientID, newest);

        const auto reply = LoadBlock(p.patient.PatientID);
        ASSERT_TRUE(reply);
        const std::uint32_t images = studies == 51 ? 2 : 3;
        EXPECT_EQ(reply->Read<std::uint32_t>(32), 50u);
        EXPECT_EQ(reply->Read<std::uint32_t>(36), images);
        // For 51 studies: 56 + 384 * 50 + 368 * 2 = 19992 bytes.
        EXPECT_EQ(reply->Size(), 56u + 384 * 50 + 368 * images);
        const auto firstStudy = reply->Read<StudyRecord>(52);
        EXPECT_EQ(firstStudy.StudyID, studies == 51 ? oldest + 1 : oldest);
        EXPECT_EQ(reply->Read<StudyRecord>(52 + 384 * 49).StudyID, newest);
        // Study records come in ascending StudyID order, with the newest last.
        std::int32_t previousId = 0;
        for (std::uint32_t i = 0; i < 50; ++i) {
            const auto id = reply->Read<StudyRecord>(52 + 384 * i).StudyID;
            EXPECT_GT(id, previousId);
            previousId = id;
        }
        EXPECT_EQ(Text(reply->Read<DbDateTime>(40)), "2024-03-05 14:07:09");

        Load(p.patient.PatientID);
        EXPECT_EQ(g_curPatient.GetStudyCount(), 50u);
        // The context makes the newest study current, and the image count is that study's two
        // images.
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, newest);
        EXPECT_EQ(g_curPatient.GetImageCount(), 2u);
        EXPECT_EQ(g_curPatient.GetPatient().PatientID, p.patient.PatientID);
    }
}

TEST_F(WriteLoadTest, ALoadNamingAnOlderStudyBringsItWithItsImages) {
    const std::int32_t other = NewPatient("Q", "Other").study.StudyID;
    const DbRequest p = NewPatient("P", "51");
    const std::int32_t pid = p.patient.PatientID;
    const std::int32_t oldest = p.study.StudyID;
    // The patient ends up with its first study (`oldest`), a deleted one (`gone`) and 50 more, 51
    // live in all; images go on oldest, gone and newest.
    const std::int32_t gone = NewStudy(pid).study.StudyID;
    look_.Execute("UPDATE Study SET SDeleted = 1 WHERE StudyID = ?", {std::int64_t{gone}});
    AddStudies(pid, 50);
    const auto newest = static_cast<std::int32_t>(Count("SELECT max(StudyID) FROM Study"));
    const DbRequest oldImage = NewImage(pid, oldest);
    NewImage(pid, gone);
    NewImage(pid, newest);

    struct Case {
        std::int32_t named;
        std::uint32_t studies;
        std::int32_t current; // after SelectStudy of the named study
        std::uint32_t images; // of the current study
    };
    // Naming `oldest`, which is outside the 50 newest, adds it as a 51st study. Naming a study
    // already loaded, none, another patient's study or a deleted one gives the usual 50, and
    // SelectStudy then leaves the newest current.
    for (const Case& c : {Case{oldest, 51, oldest, 1}, Case{newest, 50, newest, 1}, Case{0, 50, newest, 1},
                          Case{other, 50, newest, 1}, Case{gone, 50, newest, 1}}) {
        SCOPED_TRACE(c.named);
        DbRequest load{};
        load.type = DBREQ_LOAD_PATIENT;
        load.patient.PatientID = pid;
        load.study.StudyID = c.named;
        load.context = &g_curPatient;
        ASSERT_TRUE(DoDbRequest(load));
        EXPECT_EQ(g_curPatient.GetStudyCount(), c.studies);
        // Whatever study is named, the newest study is the last entry.
        EXPECT_EQ(g_curPatient.GetStudyEntry(c.studies - 1)->study.StudyID, newest);
        g_curPatient.SelectStudy(c.named);
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, c.current);
        EXPECT_EQ(g_curPatient.GetImageCount(), c.images);
    }

    // The blocks: 28 bytes as before, 32 with the named study.
    EXPECT_EQ(DbMessage::ForLoad(0).Size(), 28u);
    const DbMessage named = DbMessage::ForLoad(oldest);
    EXPECT_EQ(named.Size(), 32u);
    EXPECT_TRUE(named.IsWellFormed());
    EXPECT_EQ(named.LoadStudy(), oldest);
    std::size_t imagesAt = 0;
    std::uint32_t images = 0;
    // Called directly, the loader reports through its out-parameters where the image records start
    // and how many there are; the named study is the first record at 52, and its image is the
    // first image.
    const DbReply reply = g_patientDb.LoadPatientStudies(pid, &imagesAt, &images, oldest);
    EXPECT_EQ(reply.Read<StudyRecord>(52).StudyID, oldest);
    EXPECT_EQ(images, 2u);
    EXPECT_EQ(reply.Read<ImageRecord>(imagesAt).ImageID, oldImage.image.ImageID);
}

// The deleted image is left out of the block, but the image of the deleted study stays in it; only
// the study count drops, to 1.
TEST_F(WriteLoadTest, LoadSkipsDeletedRowsButKeepsImagesOfALaterDeletedStudy) {
    const DbRequest p = NewPatient("Jane", "Doe");
    const std::int32_t pid = p.patient.PatientID;
    const DbRequest kept = NewImage(pid, p.study.StudyID);
    const DbRequest dropped = NewImage(pid, p.study.StudyID);
    const DbRequest hidden = NewStudy(pid);
    const DbRequest orphan = NewImage(pid, hidden.study.StudyID);
    look_.Execute("UPDATE Image SET IDeleted = 1 WHERE ImageID = ?", {std::int64_t{dropped.image.ImageID}});
    look_.Execute("UPDATE Study SET SDeleted = 1 WHERE StudyID = ?", {std::int64_t{hidden.study.StudyID}});

    const auto reply = LoadBlock(pid);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->Read<std::uint32_t>(32), 1u);
    ASSERT_EQ(reply->Read<std::uint32_t>(36), 2u);
    // With one study record, images start at 52 + 384, and the next image follows 368 bytes on.
    EXPECT_EQ(reply->Read<ImageRecord>(52 + 384).ImageID, kept.image.ImageID);
    EXPECT_EQ(reply->Read<ImageRecord>(52 + 384 + 368).ImageID, orphan.image.ImageID);
    // The context attaches images by study: the deleted study's image is not shown.
    Load(pid);
    EXPECT_EQ(g_curPatient.GetImageCount(), 1u);
}

TEST_F(WriteLoadTest, LoadOfPatientsWithoutStudiesGivesTheSmallBlocks) {
    const DbRequest p = NewPatient("Jane", "Doe");
    NewImage(p.patient.PatientID, p.study.StudyID);
    NewImage(p.patient.PatientID, p.study.StudyID);
    // Flags every study deleted, which leaves the patient's two images without a live study.
    look_.Execute("UPDATE Study SET SDeleted = 1");
    const auto noStudy = LoadBlock(p.patient.PatientID);
    ASSERT_TRUE(noStudy);
    // No study records: 56 + 368 * 2 = 792 bytes.
    EXPECT_EQ(noStudy->Size(), 792u);
    EXPECT_EQ(noStudy->Read<std::uint32_t>(32), 0u);
    EXPECT_EQ(noStudy->Read<std::uint32_t>(36), 2u);

    // An unknown patient still gets a reply: the 56-byte block with no records.
    const auto nothing = LoadBlock(4242);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->Size(), 56u);
    std::size_t imagesAt = 0;
    std::uint32_t images = 7;
    g_patientDb.LoadPatientStudies(4242, &imagesAt, &images);
    // imagesAt points to where records would start, 52, and the count is set to 0, replacing the 7
    // it held before.
    EXPECT_EQ(imagesAt, 52u);
    EXPECT_EQ(images, 0u);

    // A loaded patient without a study has no current study.
    Load(p.patient.PatientID);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, p.patient.PatientID);
    EXPECT_EQ(g_curPatient.GetCurrentStudy(), nullptr);
    EXPECT_EQ(g_curPatient.GetImageCount(), 0u);
}

TEST_F(WriteLoadTest, FullWidthCommentsAndToothCodesReadBackWhole) {
    const DbRequest p = NewPatient("Jane", "Doe");
    DbRequest r{};
    r.type = DBREQ_NEW_IMAGE;
    r.image.PatientID = p.patient.PatientID;
    r.image.StudyID = p.study.StudyID;
    // memset fills IComments and ILocation to their full size with no terminating zero; loading
    // must still read them back as 200 and 64 characters.
    std::memset(r.image.IComments, 'c', sizeof r.image.IComments);
    std::memset(r.image.ILocation, '5', sizeof r.image.ILocation);
    ASSERT_TRUE(DoDbRequest(r));
    DbRequest shortOne = NewImage(p.patient.PatientID, p.study.StudyID);
    (void)shortOne;
    Load(p.patient.PatientID);
    ASSERT_EQ(g_curPatient.GetImageCount(), 2u);
    EXPECT_EQ(FieldToString(g_curPatient.GetImage(0)->IComments), std::string(200, 'c'));
    EXPECT_EQ(FieldToString(g_curPatient.GetImage(0)->ILocation), std::string(64, '5'));
    const ImageRecord* second = g_curPatient.GetImage(1);
    // The second image, made with an empty comment, reads back as all zero bytes, so nothing from
    // the full-width image carries into it.
    for (char c : second->IComments) {
        ASSERT_EQ(c, '\0');
    }
}

} // namespace
