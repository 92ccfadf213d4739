/*
 * Pins the byte layout of the request blocks (DbMessage) and reply blocks (DbReply) that
 * g_patientDb.HandleRequest exchanges, and what the dispatcher does for each message type. A
 * message starts with a 4-byte type and a 4-byte length counting the bytes after them. Fixed
 * records follow, or, for searches, two date criteria and six NUL-terminated texts padded to a
 * multiple of 4. A reply has 32 header bytes holding the file-list flag, length and type, then the
 * payload and four zero bytes. DispatchTest stores records through the fixture, sends one message
 * per type and compares each reply byte for byte with an ExpectedReply.
 */
#include "RecordsScratch.h"

#include "records/DbMessage.h"
#include "records/DbReply.h"

#include "imagestore/ImagePath.h"

#include <algorithm>
#include <cstring>

namespace {

TEST(MessageBlockTest, FixedTypesHaveTheirSizesAndLengths) {
    const std::pair<std::int32_t, std::size_t> sizes[] = {{1, 756}, {2, 396}, {3, 380}, {4, 372}, {5, 380},
                                                          {6, 16},  {7, 16},  {8, 16},  {9, 28},  {10, 8}};
    for (const auto& [type, size] : sizes) {
        SCOPED_TRACE(type);
        const auto message = DbMessage::ForType(type);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Size(), size);
        EXPECT_EQ(message->Type(), type);
        // The length leaves out the type and length words at the front.
        EXPECT_EQ(message->Length(), size - 8);
        EXPECT_TRUE(message->IsWellFormed());
        // The body after the 8 header bytes starts zeroed.
        for (std::size_t i = 8; i < size; ++i) {
            ASSERT_EQ(message->Data()[i], 0u);
        }
    }
    // 11 and 12 are search types built with ForCriteria, so ForType has no block for them either.
    for (std::int32_t type : {0, 11, 12, 13, -1}) {
        EXPECT_FALSE(DbMessage::ForType(type)) << type;
    }
}

TEST(MessageBlockTest, CriteriaPackAndUnpackWithTheirLength) {
    SearchCriteria criteria;
    criteria.FirstName = "Jane";
    criteria.LastName = "O'Brien";
    criteria.StudyNo = "S-3";
    criteria.AccessionNo = "Zoë";
    criteria.useDateFrom = 1;
    criteria.dateFrom = At(2024, 3, 1, 9, 30, 0);
    criteria.useDateTo = 0;
    criteria.dateTo = At(2024, 3, 31);
    const DbMessage message = DbMessage::ForCriteria(DBREQ_SEARCH_STUDY, criteria);
    // 32 + "Jane\0O'Brien\0\0S-3\0\0Zoë\0" (5 + 8 + 1 + 4 + 1 + 5 = 24) = 56, a multiple of 4.
    EXPECT_EQ(message.Length(), 56u);
    // Size adds the 8 header bytes to the length: 56 + 8 = 64.
    EXPECT_EQ(message.Size(), 64u);
    EXPECT_EQ(message.Type(), DBREQ_SEARCH_STUDY);
    // Fixed part: useDateFrom at 8, dateFrom at 12, useDateTo at 24, dateTo at 28, texts from 40.
    EXPECT_EQ(message.Read<std::int32_t>(8), 1);
    EXPECT_EQ(Text(message.Read<DbDateTime>(12)), "2024-03-01 09:30:00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.Data()) + 40), "Jane");

    // ReadCriteria reverses the packing; PatientNo and SComments come back from their lone NULs as
    // empty.
    const SearchCriteria back = message.ReadCriteria();
    EXPECT_EQ(back.FirstName, "Jane");
    EXPECT_EQ(back.LastName, "O'Brien");
    EXPECT_EQ(back.PatientNo, "");
    EXPECT_EQ(back.StudyNo, "S-3");
    EXPECT_EQ(back.SComments, "");
    EXPECT_EQ(back.AccessionNo, "Zoë");
    EXPECT_EQ(back.useDateFrom, 1);
    EXPECT_EQ(Text(back.dateFrom), "2024-03-01 09:30:00");
    EXPECT_EQ(back.useDateTo, 0);
    EXPECT_EQ(Text(back.dateTo), "2024-03-31 00:00:00");

    // Empty criteria: six NULs, padded to 8; the length is 40.
    EXPECT_EQ(DbMessage::ForCriteria(DBREQ_SEARCH_PATIENT, {}).Length(), 40u);
    SearchCriteria three;
    three.FirstName = "ab"; // 3 + 5 = 8 bytes of texts: no padding
    EXPECT_EQ(DbMessage::ForCriteria(DBREQ_SEARCH_PATIENT, three).Length(), 40u);
    // "abc" plus NUL and five more NULs make 9 bytes, padded to 12: 32 + 12 = 44.
    three.FirstName = "abc";
    EXPECT_EQ(DbMessage::ForCriteria(DBREQ_SEARCH_PATIENT, three).Length(), 44u);
}

TEST(MessageBlockTest, CriteriaTextsNeverReachPastTheLength) {
    // 48 bytes with length 40: the block ends at 8 + 40 = 48, and the first text starts at 40 with
    // no NUL before that end.
    std::vector<std::uint8_t> bytes(48, 'x');
    const std::int32_t type = DBREQ_SEARCH_PATIENT;
    const std::uint32_t length = 40;
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    const SearchCriteria criteria = DbMessage::FromBytes(bytes).ReadCriteria();
    EXPECT_EQ(criteria.FirstName, "xxxxxxxx");
    EXPECT_EQ(criteria.LastName, "");
}

TEST(MessageBlockTest, RepliesCarryLengthAndTypeAndEndInZeros) {
    const DbReply reply(DBREQ_NEW_PATIENT, 20);
    // 20 payload bytes: 32 header + 20 + 4 trailing zeros = 56; length 56 - 24 = 32.
    EXPECT_EQ(reply.Size(), 56u);
    EXPECT_EQ(reply.Length(), 32u);
    EXPECT_EQ(reply.Type(), DBREQ_NEW_PATIENT);
    EXPECT_EQ(reply.FileListFlag(), 0);
}

class DispatchTest : public RecordsDb {
protected:
    // Returns whatever reply HandleRequest leaves in the pointer, which starts empty.
    std::unique_ptr<DbReply> Run(DbMessage& message) {
        std::unique_ptr<DbReply> reply;
        g_patientDb.HandleRequest(message, reply);
        return reply;
    }
    // The largest id in the table, taken as the row just created.
    std::int32_t Newest(const char* idColumn, const char* table) {
        return static_cast<std::int32_t>(Count(std::string("SELECT max(") + idColumn + ") FROM " + table));
    }
};

// A reply block as the layout tables give it, written here with the tables' own offsets: zero
// bytes 0-15, the file-list flag at 16 (zero), zero 17-19, the length at 20, the type at 24, zero
// 28-31, the payload from 32 and 4 zero bytes at the end.
class ExpectedReply {
public:
    // Zero-filled, with the length at 20 set to size - 24 and the type at 24; the payload goes in
    // through Put.
    ExpectedReply(std::size_t size, std::int32_t type) : bytes_(size, 0) {
        Put<std::uint32_t>(20, static_cast<std::uint32_t>(size - 24));
        Put<std::int32_t>(24, type);
    }
    // Copies value's in-memory bytes at the given offset and returns *this for chaining.
    template <typename T> ExpectedReply& Put(std::size_t at, const T& value) {
        std::memcpy(bytes_.data() + at, &value, sizeof value);
        return *this;
    }
    // A search row: the patient's record, the deleted flag 0, the study's record without its
    // PatientID, and the result flag.
    ExpectedReply& PutRow(std::size_t at, const PatientRecord& patient, const StudyRecord& study,
                          std::int32_t flag) {
        // Row layout: 360-byte patient record, 0 at 360, StudyID at 364, the study record from
        // byte 8 on at 368, flag at 744; 748 bytes per row.
        Put(at, patient);
        Put<std::int32_t>(at + 360, 0);
        Put<std::int32_t>(at + 364, study.StudyID);
        std::memcpy(bytes_.data() + at + 368, reinterpret_cast<const std::uint8_t*>(&study) + 8, 384 - 8);
        return Put<std::int32_t>(at + 744, flag);
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

void ExpectBlock(const std::unique_ptr<DbReply>& reply, const ExpectedReply& expected) {
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->Size(), expected.Bytes().size());
    const auto& got = reply->Bytes();
    // mismatch stops at the first differing byte; sizes were asserted equal, so walking expected
    // alongside got stays in range.
    const auto differ = std::mismatch(got.begin(), got.end(), expected.Bytes().begin());
    EXPECT_EQ(differ.first, got.end()) << "first differing byte at offset " << (differ.first - got.begin());
}

TEST_F(DispatchTest, EveryTypeAnswersWithItsBlock) {
    const DbRequest jane = NewPatient("Jane", "Doe", "1007");
    const DbRequest xray = NewImage(jane.patient.PatientID, jane.study.StudyID);
    const std::int32_t p = jane.patient.PatientID;
    const DbDateTime now = now_;

    // 1: a patient without fields, and its first study.
    DbMessage newPatient = *DbMessage::ForType(1);
    const auto reply1 = Run(newPatient);
    // The empty patient and its study take the newest ids, read back from the tables.
    const std::int32_t p2 = Newest("PatientID", "Patient");
    const std::int32_t s2 = Newest("StudyID", "Study");
    // 56 = 32 header + patient id + study id + 12-byte time + 4 zeros.
    ExpectBlock(reply1, ExpectedReply(56, 1).Put(32, p2).Put(36, s2).Put(40, now));

    // 2: a second study of Jane's (the study record's PatientID is its bytes 4-7).
    DbMessage newStudy = *DbMessage::ForType(2);
    newStudy.Write<std::int32_t>(8 + 4, p);
    const auto reply2 = Run(newStudy);
    const std::int32_t s3 = Newest("StudyID", "Study");
    // 52 = 32 header + study id + 12-byte time + 4 zeros.
    ExpectBlock(reply2, ExpectedReply(52, 2).Put(32, s3).Put(36, now));

    // 3: a second image in Jane's first study (the image record's StudyID is its bytes 4-7).
    DbMessage newImage = *DbMessage::ForType(3);
    newImage.Write<std::int32_t>(8 + 4, jane.study.StudyID);
    const auto reply3 = Run(newImage);
    const std::int32_t i2 = Newest("ImageID", "[Image]");
    ExpectBlock(reply3, ExpectedReply(52, 3).Put(32, i2).Put(36, now));

    // 9: Jane's two studies, oldest first, then her two images.
    StudyRecord study3 = newStudy.Read<StudyRecord>(8); // as stamped by the dispatcher
    study3.StudyID = s3;
    ImageRecord image2 = newImage.Read<ImageRecord>(8);
    image2.ImageID = i2;
    image2.PatientID = p; // taken from the study
    DbMessage load = *DbMessage::ForType(9);
    load.Write<std::int32_t>(8, p);
    // Load reply: study count at 32, image count at 36, time at 40, studies in 384-byte records
    // from 52, then images in 368-byte records, then 4 zeros. The type word is expected to be 0.
    ExpectBlock(Run(load), ExpectedReply(56 + 2 * 384 + 2 * 368, 0)
                               .Put<std::uint32_t>(32, 2)
                               .Put<std::uint32_t>(36, 2)
                               .Put(40, now)
                               .Put(52, jane.study)
                               .Put(52 + 384, study3)
                               .Put(52 + 2 * 384, xray.image)
                               .Put(52 + 2 * 384 + 368, image2));

    // 10, 11, 12: the empty patient's study, then Jane's, newest first; all are dated today.
    PatientRecord janeRow = jane.patient;
    // Search rows carry the creation time the fixture's clock gave.
    janeRow.PCreatedOn = now;
    PatientRecord emptyRow{};
    emptyRow.PatientID = p2;
    emptyRow.PCreatedOn = now;
    StudyRecord study2{};
    study2.StudyID = s2;
    study2.PatientID = p2;
    study2.StudyDate = now;
    const struct {
        std::int32_t type;
        std::int32_t flags[3];
    } searches[] = {{10, {1, 1, 1}}, {11, {1, 1, 0}}, {12, {1, 1, 1}}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.type);
        // Type 10 has a fixed block; 11 and 12 take empty criteria, which match all three studies.
        DbMessage message =
            search.type == 10 ? *DbMessage::ForType(10) : DbMessage::ForCriteria(search.type, {});
        // 40 + 3 * 748: count at 32, rows from 36, 4 trailing zeros.
        ExpectBlock(Run(message), ExpectedReply(40 + 3 * 748, 0)
                                      .Put<std::uint32_t>(32, 3)
                                      .PutRow(36, emptyRow, study2, search.flags[0])
                                      .PutRow(36 + 748, janeRow, study3, search.flags[1])
                                      .PutRow(36 + 2 * 748, janeRow, jane.study, search.flags[2]));
    }

    // 4 to 8: the id at offset 8; only the touch carries a date back.
    const struct {
        std::int32_t type;
        std::int32_t id;
        std::size_t size;
    } writes[] = {{4, p, 36},
                  {5, xray.image.ImageID, 36},
                  {6, xray.image.ImageID, 48},
                  {8, xray.image.ImageID, 36},
                  {7, p, 36}};
    // Replies without payload are 32 + 4 = 36 bytes; type 6 adds the 12-byte time, giving 48.
    for (const auto& write : writes) {
        SCOPED_TRACE(write.type);
        DbMessage message = *DbMessage::ForType(write.type);
        message.Write<std::int32_t>(8, write.id);
        ExpectedReply expected(write.size, write.type);
        if (write.type == 6) {
            expected.Put(32, now);
        }
        ExpectBlock(Run(message), expected);
    }
    // Of the two patients and two images, one of each is left undeleted after the writes.
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE PDeleted = 0"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM [Image] WHERE IDeleted = 0"), 1);
}

TEST_F(DispatchTest, UnknownTypesLeaveTheReplyAlone) {
    for (std::int32_t type : {0, 13}) {
        // A 16-byte block with length 8 and a type outside the known range.
        std::vector<std::uint8_t> bytes(16, 0);
        std::memcpy(bytes.data(), &type, 4);
        bytes[4] = 8;
        DbMessage message = DbMessage::FromBytes(bytes);
        auto given = std::make_unique<DbReply>(DBREQ_TOUCH_IMAGE, 12);
        DbReply* before = given.get();
        g_patientDb.HandleRequest(message, given);
        // The given reply comes back as the same object.
        EXPECT_EQ(given.get(), before) << type;
        DbRequest r{};
        r.type = static_cast<DbRequestType>(type);
        // DoDbRequest refuses the same types without a report or a new row.
        EXPECT_FALSE(DoDbRequest(r));
    }
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 0);
}

TEST_F(DispatchTest, TypeOneStampsTheMessageAndFilesTheStudyUnderTheNewPatient) {
    DbMessage message = *DbMessage::ForType(DBREQ_NEW_PATIENT);
    // The patient record starts at byte 8 of the message; FirstName is written with a width of 64.
    CopyToField(reinterpret_cast<char*>(message.Data()) + 8 + offsetof(PatientRecord, FirstName), 64, "Ann");
    const auto reply = Run(message);
    ASSERT_TRUE(reply);
    const auto patientId = reply->Read<std::int32_t>(32);
    const auto studyId = reply->Read<std::int32_t>(36);
    EXPECT_GT(patientId, 0);
    // The study record follows the 360-byte patient at 8 + 360; the dispatcher writes the new
    // PatientID and the clock time into it.
    EXPECT_EQ(message.Read<std::int32_t>(8 + 360 + offsetof(StudyRecord, PatientID)), patientId);
    EXPECT_EQ(Text(message.Read<DbDateTime>(8 + 360 + offsetof(StudyRecord, StudyDate))),
              "2024-03-05 14:07:09");
    EXPECT_EQ(Text(reply->Read<DbDateTime>(40)), "2024-03-05 14:07:09");
    // Count returns the single value of the query, here the stored study's PatientID.
    EXPECT_EQ(Count("SELECT PatientID FROM Study WHERE StudyID = ?", {std::int64_t{studyId}}), patientId);
}

TEST_F(DispatchTest, LoadListsTheImagesChangedSinceTheAccessTime) {
    const DbRequest patient = NewPatient("Jane", "Doe");
    // Image times come from the clock: older at 03-06 09:00, newer at 03-07 09:00.
    now_ = At(2024, 3, 6, 9, 0, 0);
    const DbRequest older = NewImage(patient.patient.PatientID, patient.study.StudyID);
    now_ = At(2024, 3, 7, 9, 0, 0);
    const DbRequest newer = NewImage(patient.patient.PatientID, patient.study.StudyID);

    struct Case {
        DbDateTime accessTime;
        std::uint32_t count;
    };
    // An access time equal to newer's time lists nothing, so only later changes count; 03-06 09:00
    // lists newer only; 1970 lists both.
    for (const Case& c :
         {Case{At(2024, 3, 7, 9, 0, 0), 0}, Case{At(2024, 3, 6, 9, 0, 0), 1}, Case{At(1970, 1, 1), 2}}) {
        DbMessage message = *DbMessage::ForType(DBREQ_LOAD_PATIENT);
        message.Write<std::int32_t>(8, patient.patient.PatientID);
        message.Write<DbDateTime>(12, c.accessTime);
        std::unique_ptr<DbReply> reply;
        DbFileList list;
        // 99 shows that the count is overwritten, not added to.
        list.count = 99;
        g_patientDb.HandleRequest(message, reply, &list);
        ASSERT_TRUE(reply);
        EXPECT_EQ(list.count, c.count);
        // Paths sit in fixed slots of kPathBytes each.
        EXPECT_EQ(list.paths.size(), c.count * DbFileList::kPathBytes);
        EXPECT_EQ(reply->FileListFlag(), c.count ? 1 : 0);
        if (c.count) {
            // The last listed path is newer's, so with two images the list runs oldest first.
            EXPECT_EQ(list.Path(c.count - 1),
                      GetServerImageFilePath(static_cast<std::uint32_t>(patient.patient.PatientID),
                                             static_cast<std::uint32_t>(patient.study.StudyID),
                                             static_cast<std::uint32_t>(newer.image.ImageID)));
        }
    }
    (void)older;
}

} // namespace
